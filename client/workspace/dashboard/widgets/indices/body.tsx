// "Indices & VIX": the VIX gauge, then one card per index fund, the 10-year yield, the dollar
// and the international funds.
import { useStore } from 'zustand';
import { useShallow } from 'zustand/react/shallow';
import { formatCompact, formatCurrency, formatNumber } from '../../../../shared/format/format';
import { useTranslate } from '../../../../core/i18n/useLanguage';
import { DashboardStore } from '../../data/dashboardStore';
import { openAsset, signOf, signedPercent, type Translate } from '../../top/parts';
import { bpsText, buildIndexCards, buildVixCard, markerPercent, signedNumber, type IndexCard, type VixCard } from './model';

function Gauge({ vix, t }: { vix: VixCard; t: Translate }) {
  const sign = signOf(vix.change);
  return (
    <button
      type="button"
      className="vm-tile"
      onClick={() => openAsset('VIXY', 'VIX', 'STOCK')}
    >
      <span className="vm-tile-head">{t('widgets.indices.vixGauge')}</span>
      <span className="vm-tile-row">
        <span className="vm-tile-price">{formatNumber(vix.value)}</span>
        <span className={`vm-${sign}`}>
          {signedNumber(vix.change)} ({signedPercent(vix.changePct)})
        </span>
      </span>
      <span className="vm-tile-line">{t(`widgets.indices.${vix.level}`)}</span>
      <span className="vm-range-row">
        <span>{t('widgets.indices.greed')}</span>
        <span className="vm-range vm-range-vix">
          <span className="vm-range-marker" style={{ left: `${markerPercent(vix.value / 80)}%` }} />
        </span>
        <span>{t('widgets.indices.fear')}</span>
      </span>
      {vix.term && (
        <span className="vm-tile-line">
          {t('widgets.indices.ratio', { ratio: vix.term.ratio.toFixed(2) })} {t(`widgets.indices.${vix.term.shape}`)}
        </span>
      )}
    </button>
  );
}

function CardBody({ card, t }: { card: IndexCard; t: Translate }) {
  const sign = signOf(card.change);
  const price =
    card.kind === 'yield'
      ? `${card.price.toFixed(2)}%`
      : card.kind === 'index'
        ? formatNumber(card.price)
        : formatCurrency(card.price, card.currency);
  const bar = card.bar;
  return (
    <>
      <span className="vm-tile-head vm-ellipsis">{card.label}</span>
      <span className="vm-tile-row">
        <span className="vm-tile-price">{price}</span>
        {card.kind === 'yield' ? (
          <span className={`vm-${sign}`}>{bpsText(card.change)}</span>
        ) : (
          <span className={`vm-${sign}`}>
            {signedNumber(card.change)} {signedPercent(card.changePct)}
          </span>
        )}
      </span>
      {card.kind === 'snapshot' && bar && (
        <span className="vm-tile-line">
          <span>O {formatNumber(bar.o)}</span>
          <span>H {formatNumber(bar.h)}</span>
          <span>L {formatNumber(bar.l)}</span>
          {(bar.v ?? 0) > 0 && <span>V {formatCompact(bar.v)}</span>}
        </span>
      )}
      {card.avgVolume !== undefined && (
        <span className="vm-tile-line">
          {t('widgets.indices.volume', { volume: formatCompact(bar?.v ?? 0), average: formatCompact(card.avgVolume) })}
        </span>
      )}
      {card.week52 && (
        <span className="vm-range-row">
          <span>{t('widgets.indices.week52', { low: card.week52.low.toFixed(0) })}</span>
          <span className="vm-range">
            <span className="vm-range-marker" style={{ left: `${card.week52.marker}%` }} />
          </span>
          <span>{card.week52.high.toFixed(0)}</span>
        </span>
      )}
    </>
  );
}

function Card({ card, t }: { card: IndexCard; t: Translate }) {
  if (!card.opensTab) {
    return (
      <div className="vm-tile" data-symbol={card.symbol}>
        <CardBody card={card} t={t} />
      </div>
    );
  }
  return (
    <button
      type="button"
      className="vm-tile"
      data-symbol={card.symbol}
      onClick={() => openAsset(card.symbol, card.label, 'STOCK')}
    >
      <CardBody card={card} t={t} />
    </button>
  );
}

export default function IndicesWidget(_: { widgetId: string }) {
  const t = useTranslate();
  const data = useStore(
    DashboardStore,
    useShallow((s) => ({
      indices: s.data?.indices,
      globalIndices: s.data?.globalIndices,
      globalMarketIndices: s.data?.globalMarketIndices,
    })),
  );
  const vix = buildVixCard(data);
  const cards = buildIndexCards(data);
  return (
    <div className="vm-widget vm-widget-tight">
      <div className="vm-cards">
        {vix && <Gauge vix={vix} t={t} />}
        {cards.map((c) => (
          <Card key={c.symbol} card={c} t={t} />
        ))}
      </div>
    </div>
  );
}
