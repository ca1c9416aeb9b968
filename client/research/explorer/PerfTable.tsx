// The performance table of the first ten items: computed when the set of symbols changes,
// not when prices do.
import { useEffect, useMemo, useState } from 'react';
import { api } from '../../core/api';
import { useTranslate } from '../../core/i18n/useLanguage';
import type { AssetRef } from '../../shared/asset/assetRef';
import { openAsset } from './actions';
import { dayChange, plainPrice } from './format';
import { computePerformance, perfKey, perfText, PERF_ITEMS, type PerfRow } from './perf';

const tone = (v: number | null | undefined) => (v === null || v === undefined || !Number.isFinite(v) ? 'flat' : v >= 0 ? 'up' : 'down');

export function PerfTable({ items }: { items: AssetRef[] }) {
  const t = useTranslate();
  const key = perfKey(items);
  const [rows, setRows] = useState<PerfRow[] | null>(null);
  // The latest items, read when the key changes.
  const firstTen = useMemo(() => items.slice(0, PERF_ITEMS), [key]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    let live = true;
    setRows(null);
    void computePerformance(firstTen, (p) => api.get(p), Date.now()).then((r) => live && setRows(r));
    return () => {
      live = false;
    };
  }, [firstTen]);
  if (!rows) return <p className="vx-empty" role="status">{t('explorer.perf.loading')}</p>;
  // Prices and day changes follow the live items; the computed changes stay.
  const live = new Map(items.map((a) => [a.symbol, a]));
  return (
    <table className="vx-perf">
      <caption className="vx-sr-only">{t('explorer.perf.caption')}</caption>
      <thead>
        <tr>
          <th scope="col">{t('explorer.perf.sym')}</th>
          <th scope="col">{t('explorer.perf.price')}</th>
          <th scope="col">1D</th>
          <th scope="col">5D</th>
          <th scope="col">1M</th>
          <th scope="col">6M</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((r) => {
          const a = live.get(r.asset.symbol) ?? r.asset;
          return (
            <tr key={a.symbol} onClick={() => openAsset(a)}>
              <th scope="row">
                <button type="button" className="vx-link" onClick={(e) => { e.stopPropagation(); openAsset(a); }}>
                  {a.symbol}
                </button>
              </th>
              <td>{plainPrice(a.price)}</td>
              <td className={`vx-${tone(a.changePercent)}`}>{typeof a.changePercent === 'number' ? dayChange(a.changePercent, 1) : '--'}</td>
              <td className={`vx-${tone(r.d5)}`}>{perfText(r.d5)}</td>
              <td className={`vx-${tone(r.m1)}`}>{perfText(r.m1)}</td>
              <td className={`vx-${tone(r.m6)}`}>{perfText(r.m6)}</td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
