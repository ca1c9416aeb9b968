// A continuously scrolling line of prices. The item sequence is drawn twice and a CSS transform
// animation moves the track by one sequence per cycle, so scrolling costs no layout or script
// work per frame; data changes rewrite texts in the kept elements and the scroll goes on.
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useStore } from 'zustand';
import { useShallow } from 'zustand/react/shallow';
import { useTranslate } from '../../../core/i18n/useLanguage';
import { DashboardStore } from '../data/dashboardStore';
import { openAsset } from './parts';
import { buildTickerItems, tickerChangeText, tickerPriceText, type TickerItem } from './tickerItems';

export const TAPE_PX_PER_SECOND = 50;
export const UNMEASURED_CYCLE_S = 60;
const FLASH_MS = 1000;

const REDUCED_MOTION = '(prefers-reduced-motion: reduce)';

function subscribeMotion(onChange: () => void): () => void {
  const mq = typeof window !== 'undefined' && window.matchMedia ? window.matchMedia(REDUCED_MOTION) : null;
  mq?.addEventListener?.('change', onChange);
  return () => mq?.removeEventListener?.('change', onChange);
}

function prefersReducedMotion(): boolean {
  return typeof window !== 'undefined' && !!window.matchMedia && window.matchMedia(REDUCED_MOTION).matches;
}

/** Briefly tints an element; a new flash restarts it. */
function flash(el: HTMLElement, up: boolean): void {
  const colour = up ? 'rgba(34, 197, 94, 0.35)' : 'rgba(239, 68, 68, 0.35)';
  if (typeof el.animate === 'function') {
    for (const a of el.getAnimations?.() ?? []) a.cancel();
    el.animate([{ backgroundColor: colour }, { backgroundColor: 'transparent' }], { duration: FLASH_MS, easing: 'ease-out' });
    return;
  }
  el.dataset.flash = up ? 'up' : 'down';
  clearTimeout(Number(el.dataset.flashTimer));
  el.dataset.flashTimer = String(setTimeout(() => delete el.dataset.flash, FLASH_MS));
}

const TapeItem = memo(function TapeItem({ item, copy }: { item: TickerItem; copy: boolean }) {
  const ref = useRef<HTMLElement | null>(null);
  const lastPrice = useRef(item.price);
  useEffect(() => {
    const before = lastPrice.current;
    lastPrice.current = item.price;
    if (ref.current && before !== item.price) flash(ref.current, item.price > before);
  }, [item.price]);

  const dir = item.change === 0 ? 'flat' : item.up ? 'up' : 'down';
  const body = (
    <>
      <span className="vm-tape-symbol">{item.symbol}</span>
      <span className="vm-tape-price">{tickerPriceText(item)}</span>
      <span className={`vm-tape-change vm-${dir}`}>{tickerChangeText(item)}</span>
    </>
  );
  const { type } = item;
  if (!type) {
    return (
      <span ref={(el) => void (ref.current = el)} className="vm-tape-item">
        {body}
      </span>
    );
  }
  return (
    <button
      ref={(el) => void (ref.current = el)}
      type="button"
      className="vm-tape-item vm-tape-link"
      tabIndex={copy ? -1 : undefined}
      onClick={() => openAsset(item.realSymbol, item.name, type)}
    >
      {body}
    </button>
  );
});

// Keys stay with a display symbol (its n-th occurrence), so a price update keeps every element.
function keyed(items: TickerItem[]): Array<[string, TickerItem]> {
  const seen = new Map<string, number>();
  return items.map((i) => {
    const n = seen.get(i.symbol) ?? 0;
    seen.set(i.symbol, n + 1);
    return [`${i.symbol}#${n}`, i];
  });
}

function sameItem(a: TickerItem, b: TickerItem): boolean {
  return (
    a.symbol === b.symbol &&
    a.realSymbol === b.realSymbol &&
    a.name === b.name &&
    a.type === b.type &&
    a.priceKind === b.priceKind &&
    a.price === b.price &&
    a.change === b.change &&
    a.up === b.up
  );
}

/** Keeps the previous object of every unchanged item, so a tick redraws only the items that moved. */
export function reuseItems(prev: ReadonlyMap<string, TickerItem>, next: Array<[string, TickerItem]>): Array<[string, TickerItem]> {
  return next.map(([key, item]) => {
    const old = prev.get(key);
    return [key, old && sameItem(old, item) ? old : item];
  });
}

function Sequence({ items, copy, measure }: { items: Array<[string, TickerItem]>; copy: boolean; measure?: (w: number) => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || !measure) return;
    measure(el.offsetWidth);
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => measure(el.offsetWidth));
    ro.observe(el);
    return () => ro.disconnect();
  }, [measure]);
  return (
    <div ref={ref} className="vm-tape-seq" {...(copy ? { 'aria-hidden': true, inert: true } : {})}>
      {items.map(([key, item]) => (
        <TapeItem key={key} item={item} copy={copy} />
      ))}
    </div>
  );
}

export function TickerTape() {
  const t = useTranslate();
  const fields = useStore(
    DashboardStore,
    useShallow((s) => ({
      indices: s.data?.indices,
      globalMarketIndices: s.data?.globalMarketIndices,
      treasuryYields: s.data?.treasuryYields,
      crypto: s.data?.crypto,
      forex: s.data?.forex,
      commodities: s.data?.commodities,
      tickerStocks: s.data?.tickerStocks,
    })),
  );
  const previous = useRef<ReadonlyMap<string, TickerItem>>(new Map());
  const items = useMemo(() => reuseItems(previous.current, keyed(buildTickerItems(fields))), [fields]);
  useEffect(() => {
    previous.current = new Map(items);
  }, [items]);
  const reduced = useSyncExternalStore(subscribeMotion, prefersReducedMotion, () => false);
  const [width, setWidth] = useState(0);
  const cycle = width > 0 ? width / TAPE_PX_PER_SECOND : UNMEASURED_CYCLE_S;

  if (items.length === 0) return <div className="vm-tape vm-tape-empty" aria-hidden="true" />;
  return (
    <div className="vm-tape" role="marquee" aria-label={t('markets.tape.label')} data-testid="ticker-tape">
      <div className={`vm-tape-viewport${reduced ? ' vm-tape-manual' : ''}`} tabIndex={reduced ? 0 : undefined}>
        <div className="vm-tape-track" style={reduced ? undefined : { animationDuration: `${cycle}s` }}>
          <Sequence items={items} copy={false} measure={setWidth} />
          {!reduced && <Sequence items={items} copy />}
        </div>
      </div>
    </div>
  );
}
