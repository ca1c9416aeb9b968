// The correlation matrix and the sortable asset comparison: plain tables, no chart library.
import { useMemo, useState, type ReactNode } from 'react';
import {
  bestWorst,
  correlationColor,
  formatMetric,
  nextSort,
  signed2,
  sortedRows,
  type AssetComparisonModel,
  type CorrelationModel,
  type SortState,
} from './model';

const DIAGONAL = { background: '#e5e7eb', color: '#374151' };

export function CorrelationView({ model, pin }: { model: CorrelationModel; pin?: ReactNode }) {
  const { symbols, matrix, periodDays } = model;
  const period = periodDays !== undefined ? ` (${periodDays}d)` : '';
  return (
    <div className="vch" data-testid="chart-correlation">
      <div className="vch-head">
        <span className="vch-title">Correlation Matrix</span>
        {periodDays !== undefined && <span className="vch-sub">{periodDays}d lookback</span>}
        <span className="vch-spacer" />
        {pin}
      </div>
      <div className="vch-table-wrap" tabIndex={0} role="region" aria-label="Correlation Matrix">
        <table className="vch-table vch-corr">
          <thead>
            <tr>
              <td />
              {symbols.map((s) => (
                <th key={s} scope="col">
                  {s}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {symbols.map((a, i) => (
              <tr key={a}>
                <th scope="row" className="vch-sticky">
                  {a}
                </th>
                {symbols.map((b, j) => {
                  if (i === j) {
                    return (
                      <td key={b} style={DIAGONAL} title={`${a}: 1.00`}>
                        1.00
                      </td>
                    );
                  }
                  const v = matrix[i][j];
                  if (v === null) return <td key={b}>—</td>;
                  return (
                    <td key={b} style={correlationColor(v)} title={`${a} vs ${b}: ${signed2(v)}${period}`}>
                      {signed2(v)}
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {(model.mostPositive.length > 0 || model.mostNegative.length > 0) && (
        <div className="vch-notable">
          {model.mostPositive.length > 0 && (
            <div>
              <span className="vch-sub">Most Positive</span>
              <ul>
                {model.mostPositive.map((p) => (
                  <li key={`${p.a}/${p.b}`} className="vch-pos">
                    {p.a} / {p.b} {signed2(p.correlation)}
                  </li>
                ))}
              </ul>
            </div>
          )}
          {model.mostNegative.length > 0 && (
            <div>
              <span className="vch-sub">Most Negative</span>
              <ul>
                {model.mostNegative.map((p) => (
                  <li key={`${p.a}/${p.b}`} className="vch-neg">
                    {p.a} / {p.b} {signed2(p.correlation)}
                  </li>
                ))}
              </ul>
            </div>
          )}
        </div>
      )}
      <div className="vch-foot">N = {symbols.length} • Pearson correlation • diagonal = 1.00</div>
    </div>
  );
}

export function AssetComparisonView({ model, pin }: { model: AssetComparisonModel; pin?: ReactNode }) {
  const [sort, setSort] = useState<SortState | null>(null);
  const order = useMemo(() => sortedRows(model, sort), [model, sort]);
  const marks = useMemo(() => bestWorst(model), [model]);
  return (
    <div className="vch" data-testid="chart-asset-comparison">
      <div className="vch-head">
        <span className="vch-title">Asset Comparison</span>
        <span className="vch-sub">
          {model.symbols.length} assets · {model.columns.length} metrics
        </span>
        <span className="vch-spacer" />
        {pin}
      </div>
      <div className="vch-table-wrap" tabIndex={0} role="region" aria-label="Asset Comparison">
        <table className="vch-table">
          <thead>
            <tr>
              <th scope="col" className="vch-sticky">
                Symbol
              </th>
              {model.columns.map((c) => {
                const active = sort?.column === c;
                return (
                  <th key={c} scope="col" aria-sort={active ? (sort!.descending ? 'descending' : 'ascending') : undefined}>
                    <button type="button" className="vch-sort" title={`Sort by ${model.labels[c]}`} onClick={() => setSort(nextSort(sort, c))}>
                      {model.labels[c]}
                      {active ? (sort!.descending ? ' ▼' : ' ▲') : ''}
                    </button>
                  </th>
                );
              })}
            </tr>
          </thead>
          <tbody>
            {order.map((i) => {
              const row = model.rows[i];
              return (
                <tr key={`${row.symbol}-${i}`}>
                  <th scope="row" className="vch-sticky">
                    {row.symbol}
                  </th>
                  {model.columns.map((c) => (
                    <td key={c}>
                      {formatMetric(c, row.metrics[c])}
                      {marks[c]?.best === i && <span className="vch-best">▲</span>}
                      {marks[c]?.worst === i && <span className="vch-worst">▼</span>}
                    </td>
                  ))}
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      <div className="vch-foot">Click any column header to sort. ▲ best · ▼ worst per column.</div>
    </div>
  );
}

