// "Sector Rotation": sector returns over six periods, sortable, coloured by strength.
import { useState } from 'react';
import { useStore } from 'zustand';
import { useShallow } from 'zustand/react/shallow';
import { useTranslate } from '../../../../core/i18n/useLanguage';
import { AsOfStamp } from '../../data/AsOfStamp';
import { DashboardStore } from '../../data/dashboardStore';
import { isMarketClosed } from '../../data/time';
import { signedPercent } from '../../top/parts';
import { PERIODS, buildSectorRows, grade, shortSector, sortRows, type Period } from './model';

export default function SectorsWidget(_: { widgetId: string }) {
  const t = useTranslate();
  const [sortBy, setSortBy] = useState<Period>('1D');
  const d = useStore(
    DashboardStore,
    useShallow((s) => ({
      perf: s.data?.sectorPerformance,
      multi: s.data?.sectorMultiTimeframe,
      avg: s.data?.marketBreadth?.marketAvgChange,
      marketStatus: s.data?.marketStatus,
      loading: s.loading,
      lastFullUpdated: s.lastFullUpdated,
    })),
  );
  const rows = sortRows(buildSectorRows({ sectorPerformance: d.perf, sectorMultiTimeframe: d.multi }), sortBy);
  if (rows.length === 0) return d.loading ? <div className="vm-center">{t('widgets.sectors.loading')}</div> : null;

  const avg = typeof d.avg === 'number' && Number.isFinite(d.avg) ? d.avg : 0;
  return (
    <div className="vm-widget">
      <div className="vm-sector-head">
        <span className={avg >= 0 ? 'vm-up' : 'vm-down'}>{t('widgets.sectors.market', { value: signedPercent(avg) })}</span>
      </div>
      <table className="vm-table">
        <thead>
          <tr>
            <th scope="col">{t('widgets.sectors.sector')}</th>
            {PERIODS.map((p) => (
              <th key={p} scope="col" aria-sort={sortBy === p ? 'descending' : undefined}>
                <button type="button" className="vm-th-button" onClick={() => setSortBy(p)}>
                  {p}
                  {sortBy === p ? ' ▼' : ''}
                </button>
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.sector}>
              <th scope="row" className="vm-ellipsis" title={r.sector}>
                {shortSector(r.sector)}
              </th>
              {PERIODS.map((p) => {
                const v = r.values[p];
                return (
                  <td key={p} className={v === undefined ? 'vm-grade-neutral' : `vm-grade-${grade(p, v)}`}>
                    {v === undefined ? '---' : signedPercent(v)}
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
      <div className="vm-foot">
        <AsOfStamp time={d.lastFullUpdated} marketClosed={isMarketClosed(d.marketStatus)} />
      </div>
    </div>
  );
}
