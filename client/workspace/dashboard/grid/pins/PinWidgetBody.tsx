// Bodies of pinned answer outputs: a table, a price chart, or the JSON itself.
import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { PinStore, type DashboardPin } from '../../../../assistant/pins/pinStore';
import { api } from '../../../../core/api';
import { useTranslate } from '../../../../core/i18n/useLanguage';
import { barsPath } from '../../../../research/explorer/perf';
import { PIN_PREFIX } from '../registry';
import { answerBars, chartAssetType, chartSymbol, ownBars, plotBars } from './pinChart';
import { MAX_ROWS, formatCell, hiddenRowCount, tableColumns, tableRows } from './pinTable';

export const COPIED_MS = 1500;

function TableBody({ payload }: { payload: unknown }) {
  const t = useTranslate();
  const rows = useMemo(() => tableRows(payload), [payload]);
  const columns = useMemo(() => tableColumns(rows), [rows]);
  if (!rows.length) return <div className="vk-pin-empty">{t('dashGrid.pin.noRows')}</div>;
  const hidden = hiddenRowCount(rows);
  return (
    <div className="vk-pin-table-wrap" tabIndex={0}>
      <table className="vk-pin-table">
        <thead>
          <tr>
            {columns.map((c) => (
              <th key={c} scope="col">
                {c}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.slice(0, MAX_ROWS).map((r, n) => (
            <tr key={n}>
              {columns.map((c) => (
                <td key={c}>{formatCell(r[c])}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      {hidden > 0 && (
        <div className="vk-pin-note">{t(hidden === 1 ? 'dashGrid.pin.moreRows' : 'dashGrid.pin.moreRowsPlural', { count: hidden })}</div>
      )}
    </div>
  );
}

function JsonBody({ payload }: { payload: unknown }) {
  const t = useTranslate();
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const text = useMemo(() => {
    try {
      return JSON.stringify(payload, null, 2) ?? String(payload);
    } catch {
      return String(payload);
    }
  }, [payload]);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return; // the button stays as it was
    }
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };
  return (
    <div className="vk-pin-json">
      <pre tabIndex={0}>{text}</pre>
      <button type="button" className="vk-button" title={t('dashGrid.pin.copyTitle')} onClick={() => void copy()}>
        {copied ? t('dashGrid.pin.copied') : t('dashGrid.pin.copy')}
      </button>
    </div>
  );
}

/** A simple close-price line, drawn when no richer chart view is available. */
function LinePlot({ bars, label }: { bars: unknown[]; label: string }) {
  const points = useMemo(() => plotBars(bars), [bars]);
  if (points.length < 2) return null;
  const min = Math.min(...points.map((p) => p.close));
  const max = Math.max(...points.map((p) => p.close));
  const t0 = points[0]!.time;
  const span = points[points.length - 1]!.time - t0 || 1;
  const d = points
    .map((p, n) => `${n ? 'L' : 'M'}${(((p.time - t0) / span) * 100).toFixed(2)},${(40 - ((p.close - min) / (max - min || 1)) * 38 - 1).toFixed(2)}`)
    .join('');
  return (
    <svg className="vk-pin-chart" viewBox="0 0 100 40" preserveAspectRatio="none" role="img" aria-label={label}>
      <path d={d} fill="none" stroke="var(--vk-accent)" strokeWidth="0.6" vectorEffect="non-scaling-stroke" />
    </svg>
  );
}

function ChartBody({ payload }: { payload: unknown }) {
  const t = useTranslate();
  const symbol = chartSymbol(payload);
  const type = chartAssetType(payload);
  const [fetched, setFetched] = useState<{ symbol: string; bars: unknown[] } | null>(null);
  const [loading, setLoading] = useState(Boolean(symbol));
  useEffect(() => {
    if (!symbol) return;
    let live = true;
    setLoading(true);
    api
      .get(barsPath(symbol, type, Date.now()))
      .then((answer) => live && setFetched({ symbol, bars: answerBars(answer) }))
      .catch(() => live && setFetched(null))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [symbol, type]);

  if (loading) return <div className="vk-pin-empty" role="status">{t('dashGrid.pin.loadingChart')}</div>;
  const label = t('dashGrid.pin.chartLabel', { symbol: symbol ?? '' });
  if (fetched && plotBars(fetched.bars).length) return <LinePlot bars={fetched.bars} label={label} />;
  if (payload === null || payload === undefined) return <div className="vk-pin-empty">{t('dashGrid.pin.chartMissing')}</div>;
  const own = ownBars(payload);
  if (!plotBars(own).length) return <div className="vk-pin-empty">{t('dashGrid.pin.noBars')}</div>;
  return <LinePlot bars={own} label={label} />;
}

function PinBody({ pin }: { pin: DashboardPin }) {
  switch (pin.kind) {
    case 'table':
      return <TableBody payload={pin.payload} />;
    case 'chart':
      return <ChartBody payload={pin.payload} />;
    default:
      return <JsonBody payload={pin.payload} />;
  }
}

export default memo(function PinWidgetBody({ widgetId }: { widgetId: string }) {
  const pinId = widgetId.startsWith(PIN_PREFIX) ? widgetId.slice(PIN_PREFIX.length) : widgetId;
  const pin = useStore(PinStore, (s) => s.pins.find((p) => p.id === pinId));
  return pin ? <PinBody pin={pin} /> : null;
});
