// "Technical Analysis": the verdict and the four indicators behind it.
import { useTranslate } from '../../../core/i18n/useLanguage';
import type { SectionViewProps } from '../../asset/types';
import { clamp, dec, price as priceText, signed, toneOf } from './format';
import { bandPosition, goldenCross, maAlignment, macdState, techVerdict, type TechSummary } from './model';
import type { TechnicalData } from './select';
import { Gauge, Pending, Section, Tag, toneClass, useWordTag, wordTone } from './ui';

export function TechnicalSection({ data, asset, retry }: SectionViewProps<TechnicalData>) {
  const t = useTranslate();
  const { summary, price } = data;
  const verdict = summary ? techVerdict(summary, price).verdict : null;
  const tags = verdict ? <Tag tone={verdict === 'Bullish' ? 'up' : verdict === 'Bearish' ? 'down' : 'muted'}>{t(`assetSectionFrame.tag.${verdict.toLowerCase()}`)}</Tag> : null;
  return (
    <Section title={t('assetTech.title')} asset={asset} button="technical" tags={tags}>
      {summary ? (
        <Indicators s={summary} price={price} type={asset.type} />
      ) : (
        <Pending label={t('assetTech.title')} unavailable={data.unavailable} onRetry={() => retry('technicalSummary')} />
      )}
    </Section>
  );
}

function Indicators({ s, price, type }: { s: TechSummary; price: number; type: Parameters<typeof priceText>[1] }) {
  const t = useTranslate();
  const word = useWordTag();
  const px = (v: number | null) => priceText(v, type);
  const status = (avg: number) => (
    <span className={price > avg ? 'vts-up' : 'vts-down'}>{t(price > avg ? 'assetSectionFrame.above' : 'assetSectionFrame.below')}</span>
  );
  return (
    <>
      {s.rsi && (
        <div>
          <h4 className="vts-h">
            {t('assetTech.rsi')}
            <span className={toneClass(wordTone(s.rsi.interpretation))}>{dec(s.rsi.value, 1)}</span>
            {s.rsi.interpretation && <Tag tone={wordTone(s.rsi.interpretation)}>{word(s.rsi.interpretation)}</Tag>}
          </h4>
          <Gauge className="vts-gauge-rsi" at={clamp(s.rsi.value, 0, 100)} label={t('assetTech.rsiScale', { value: dec(s.rsi.value, 1) })} />
          <div className="vts-scale-labels">
            <span>{t('assetTech.oversold')}</span>
            <span>{t('assetTech.overbought')}</span>
          </div>
        </div>
      )}
      {s.sma && (
        <div>
          <h4 className="vts-h">
            {t('assetTech.ma')}
            {(() => {
              const a = maAlignment(s.sma);
              return <Tag tone={a === 'up' ? 'up' : a === 'down' ? 'down' : 'muted'}>{t(a === 'up' ? 'assetTech.alignedUp' : a === 'down' ? 'assetTech.alignedDown' : 'assetTech.mixed')}</Tag>;
            })()}
            {goldenCross(s.sma) && <Tag tone="gold">{t('assetTech.golden')}</Tag>}
          </h4>
          {([['sma20', s.sma.sma20], ['sma50', s.sma.sma50], ['sma200', s.sma.sma200]] as const).map(([k, v]) =>
            v !== null && v > 0 ? (
              <div className="vts-kv" key={k}>
                <span>{t(`assetTech.${k}`)}</span>
                <span>{px(v)}</span>
                {status(v)}
              </div>
            ) : null,
          )}
        </div>
      )}
      {s.macd && (
        <div>
          <h4 className="vts-h">
            {t('assetTech.macd')}
            {(() => {
              const m = macdState(s.macd);
              return <Tag tone={m === 'bullish' || m === 'recovering' ? 'up' : 'down'}>{t(`assetTech.macdState.${m}`)}</Tag>;
            })()}
          </h4>
          <div className="vts-kv">
            <span>{t('assetTech.macdLine')}</span>
            <span className={toneClass(toneOf(s.macd.value))}>{dec(s.macd.value, 4)}</span>
          </div>
          <div className="vts-kv">
            <span>{t('assetTech.signal')}</span>
            <span>{dec(s.macd.signal, 4)}</span>
          </div>
          <div className="vts-kv">
            <span>{t('assetTech.histogram')}</span>
            <span className={toneClass(toneOf(s.macd.histogram))}>{signed(s.macd.histogram, 4)}</span>
          </div>
        </div>
      )}
      {s.bbands && (
        <div>
          <h4 className="vts-h">
            {t('assetTech.bb')}
            {s.bbands.position === 'above_upper' ? (
              <Tag tone="down">{t('assetTech.aboveUpper')}</Tag>
            ) : s.bbands.position === 'below_lower' ? (
              <Tag tone="up">{t('assetTech.belowLower')}</Tag>
            ) : (
              <Tag tone="muted">{t('assetTech.within')}</Tag>
            )}
          </h4>
          <Gauge className="vts-gauge-band" at={bandPosition(s.bbands, price)} label={t('assetTech.bandScale', { value: dec(bandPosition(s.bbands, price), 0) })} />
          <div className="vts-kv">
            <span>{t('assetTech.lower')}</span>
            <span>{px(s.bbands.lower)}</span>
          </div>
          <div className="vts-kv">
            <span>{t('assetTech.middle')}</span>
            <span>{px(s.bbands.middle)}</span>
          </div>
          <div className="vts-kv">
            <span>{t('assetTech.upper')}</span>
            <span>{px(s.bbands.upper)}</span>
          </div>
        </div>
      )}
    </>
  );
}
