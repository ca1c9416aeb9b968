// "Trading Data": the session's open, high, low, previous close and volume; for a forex pair the
// bid, ask, mid and spread from its forex quote.
import { useLanguage, useTranslate } from '../../../core/i18n/useLanguage';
import { compactVolume, formatOptionalPrice, spreadPips } from '../../asset/format';
import type { SectionViewProps } from '../../asset/types';
import { SectionFrame } from '../stock/SectionFrame';
import type { TradingData } from './select';

export function TradingDataSection({ data, asset }: SectionViewProps<TradingData>) {
  const t = useTranslate();
  const lang = useLanguage();
  const { quote, forex } = data;
  const px = (v: number | undefined) => formatOptionalPrice(asset.type, v, quote.currency, lang);
  const rows: [string, string][] = [
    [t('assetPanel.trading.open'), px(quote.open)],
    [t('assetPanel.trading.high'), px(quote.high)],
    [t('assetPanel.trading.low'), px(quote.low)],
    [t('assetPanel.trading.prevClose'), px(quote.previousClose)],
  ];
  if (quote.volume > 0) rows.push([t('assetPanel.trading.volume'), compactVolume(quote.volume, lang)]);
  if (forex) {
    const fx = (v: number | undefined) => formatOptionalPrice('FOREX', v, undefined, lang);
    rows.push([t('assetPanel.trading.bid'), fx(forex.bid)], [t('assetPanel.trading.ask'), fx(forex.ask)], [t('assetPanel.trading.mid'), fx(forex.mid)]);
    const pips = forex.bid !== undefined && forex.ask !== undefined ? spreadPips(forex.bid, forex.ask) : null;
    rows.push([t('assetPanel.trading.spread'), pips === null ? '--' : t('assetPanel.trading.pips', { n: pips.toFixed(1) })]);
  }
  return (
    <SectionFrame title={t('assetPanel.trading.title')} subtitle={t('assetPanel.trading.subtitle')} asset={asset} button="trading-setup">
      <dl className="vap-grid">
        {rows.map(([k, v]) => (
          <div key={k} className="vap-cell">
            <dt>{k}</dt>
            <dd>{v}</dd>
          </div>
        ))}
      </dl>
    </SectionFrame>
  );
}
