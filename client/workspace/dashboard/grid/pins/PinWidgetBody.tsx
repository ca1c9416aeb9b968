// Bodies of pinned answer outputs: a table, a price chart, or the JSON itself.
import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { PriceChartView } from '../../../../assistant';
import { PinStore } from '../../../../assistant';
import type { DashboardPin } from '../../../../shared/pins/types';
import { api } from '../../../../core/api';
import { useTranslate } from '../../../../core/i18n/useLanguage';
import { barsRoute } from '../../../../shared/bars/routes';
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
      .get(barsRoute(type, symbol, '1Y'))
      .then((answer) => live && setFetched({ symbol, bars: answerBars(answer) }))
      .catch(() => live && setFetched(null))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [symbol, type]);

  if (loading) return <div className="vk-pin-empty" role="status">{t('dashGrid.pin.loadingChart')}</div>;
  if (fetched && plotBars(fetched.bars).length) return <PriceChartView payload={{ symbol: fetched.symbol, bars: fetched.bars }} />;
  if (payload === null || payload === undefined) return <div className="vk-pin-empty">{t('dashGrid.pin.chartMissing')}</div>;
  if (!plotBars(ownBars(payload)).length) return <div className="vk-pin-empty">{t('dashGrid.pin.noBars')}</div>;
  // The pin's own bars and indicator series, drawn as the answer drew them.
  return <PriceChartView payload={payload} />;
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
