// The chart at the top of an asset panel: the charting service's widget in a sandboxed frame
// where the service can draw the instrument, the program's own candlesticks otherwise or when
// the widget does not come up, and a button to the service's page for the instrument.
import { useEffect, useMemo, useRef, useState } from 'react';
import { registerTexts } from '../../core/i18n';
import { useTranslate } from '../../core/i18n/useLanguage';
import { reportError } from '../../core/reporting';
import { openExternal } from '../../core/shell/opener';
import type { Bar } from '../../shared/bars/bar';
import type { TabAsset } from '../asset/types';
import type { CandleChart } from './candles';
import { chartSymbol, embedUrl, ownChartOnly, symbolPageUrl } from './symbols';
import { assetChartTexts } from './texts';
import './chart.css';

registerTexts('assetChart', assetChartTexts);

/** How long the widget has to say it is up before the own chart takes its place. */
export const EMBED_TIMEOUT_MS = 12_000;

/**
 * Scripts and pop-ups only: without same-origin the frame's document has an opaque origin, so
 * nothing it runs can reach this document, its storage or the shell's bridge.
 */
export const EMBED_SANDBOX = 'allow-scripts allow-popups';

export interface AssetChartProps {
  asset: TabAsset;
  bars: readonly Bar[];
  /** Listing exchange code from the company record, when known. */
  exchange?: string;
}

export function AssetChart({ asset, bars, exchange }: AssetChartProps) {
  const t = useTranslate();
  const { symbol, type } = asset;
  const sym = useMemo(() => chartSymbol(symbol, type, exchange), [symbol, type, exchange]);
  const identity = `${type}|${symbol}|${exchange ?? ''}`;
  // Whether the service can be reached does not depend on the exchange: an exchange code that
  // arrives after the fallback keeps the own chart instead of waiting for the service again.
  const instrument = `${type}|${symbol}`;
  const [failed, setFailed] = useState<string | null>(null);
  const embed = sym !== null && !ownChartOnly(symbol, type) && failed !== instrument;

  return (
    <div className="vac-chart" role="region" aria-label={t('assetChart.region')}>
      {embed ? (
        <EmbedFrame key={identity} url={embedUrl(sym)} title={t('assetChart.frameTitle', { symbol })} onFail={() => setFailed(instrument)} />
      ) : (
        <OwnChart key={instrument} bars={bars} serviceFailed={failed === instrument} />
      )}
      {sym !== null && (
        <button
          type="button"
          className="vac-open"
          title={t('assetChart.openTooltip')}
          onClick={() => void openExternal(symbolPageUrl(sym)).catch(() => undefined)}
        >
          {t('assetChart.open')}
        </button>
      )}
    </div>
  );
}

function EmbedFrame({ url, title, onFail }: { url: string; title: string; onFail: () => void }) {
  const t = useTranslate();
  const frame = useRef<HTMLIFrameElement>(null);
  const fail = useRef(onFail);
  fail.current = onFail;
  // Until the widget speaks the frame stays hidden behind the placeholder, so an unreachable
  // service never shows the engine's error page.
  const [ready, setReady] = useState(false);

  useEffect(() => {
    let settled = false;
    // The frame's origin is opaque ("null"), so its messages are known by their window.
    const onMessage = (e: MessageEvent) => {
      if (settled || !frame.current || e.source !== frame.current.contentWindow) return;
      settled = true;
      clearTimeout(timer);
      setReady(true);
    };
    const timer = setTimeout(() => {
      if (settled) return;
      settled = true;
      fail.current();
    }, EMBED_TIMEOUT_MS);
    window.addEventListener('message', onMessage);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('message', onMessage);
    };
  }, [url]);

  return (
    <>
      <iframe
        ref={frame}
        className={`vac-frame${ready ? '' : ' vac-frame-pending'}`}
        src={url}
        title={title}
        sandbox={EMBED_SANDBOX}
        referrerPolicy="no-referrer"
        loading="eager"
      />
      {!ready && <Placeholder />}
      <span className="vac-caption">{t('assetChart.embedCaption')}</span>
    </>
  );
}

const PLACEHOLDER_BARS = Array.from({ length: 24 }, (_, i) => 30 + ((i * 37) % 55));

function Placeholder() {
  const t = useTranslate();
  return (
    <div className="vac-placeholder" role="img" aria-label={t('assetChart.loading')}>
      {PLACEHOLDER_BARS.map((h, i) => (
        <span key={i} style={{ height: `${h}%`, animationDelay: `${(i % 6) * 0.12}s` }} />
      ))}
    </div>
  );
}

function OwnChart({ bars, serviceFailed }: { bars: readonly Bar[]; serviceFailed: boolean }) {
  const t = useTranslate();
  const box = useRef<HTMLDivElement>(null);
  const chart = useRef<CandleChart | null>(null);
  const latest = useRef(bars);
  latest.current = bars;
  const hasBars = bars.length > 0;

  useEffect(() => {
    if (!hasBars) return;
    let gone = false;
    void import('./candles').then(({ drawCandles }) => {
      if (gone || !box.current) return;
      chart.current = drawCandles(box.current, { volumeShare: 0.2 });
      chart.current.setBars(latest.current);
    }).catch((e) => reportError(e, { tags: { feature: 'asset-chart' } }));
    return () => {
      gone = true;
      chart.current?.dispose();
      chart.current = null;
    };
  }, [hasBars]);

  useEffect(() => {
    chart.current?.setBars(bars);
  }, [bars]);

  return (
    <>
      {hasBars ? (
        <div ref={box} className="vac-own" data-testid="own-chart" />
      ) : (
        <Placeholder />
      )}
      <span className="vac-caption" title={t('assetChart.ownTooltip')}>
        {t(serviceFailed ? 'assetChart.ownFailed' : 'assetChart.own')}
      </span>
    </>
  );
}
