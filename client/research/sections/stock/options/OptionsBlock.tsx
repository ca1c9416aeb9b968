// "Options & Dark Pool": loads the ticker's options bundle once the block comes within 200 px of
// the visible area, then draws flow, volume, dark-pool prints and gamma / max pain.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslate } from '../../../../core/i18n/useLanguage';
import type { SectionViewProps } from '../../../asset/types';
import { MISSING, fmtAgo, fmtCompact, fmtDecimal, fmtGrouped, fmtPlain } from '../format';
import { SectionFrame } from '../SectionFrame';
import type { DarkPoolPrint, FlowItem, Gex, MaxPainRow, OptionsBundle, OptionsVolume, Part } from './bundle';
import { fetchOptionsBundle } from './request';

const K = 'stockSections.options.';
const ROWS = 12;

type Load = { phase: 'waiting' } | { phase: 'loading' } | { phase: 'failed' } | { phase: 'ready'; bundle: OptionsBundle };

/** True once the element has come within `margin` pixels of the viewport (at once without an observer). */
function useNearView(margin: number): [(el: HTMLElement | null) => void, boolean] {
  const [near, setNear] = useState(false);
  const observer = useRef<IntersectionObserver | null>(null);
  const ref = useCallback(
    (el: HTMLElement | null) => {
      observer.current?.disconnect();
      observer.current = null;
      if (!el || near) return;
      if (typeof IntersectionObserver === 'undefined') {
        setNear(true);
        return;
      }
      observer.current = new IntersectionObserver(
        (entries) => {
          if (entries.some((e) => e.isIntersecting)) {
            observer.current?.disconnect();
            setNear(true);
          }
        },
        { rootMargin: `${margin}px` },
      );
      observer.current.observe(el);
    },
    [margin, near],
  );
  useEffect(() => () => observer.current?.disconnect(), []);
  return [ref, near];
}

export function OptionsBlockView({ data: symbol, asset }: SectionViewProps<string>) {
  const t = useTranslate();
  const [ref, near] = useNearView(200);
  const [load, setLoad] = useState<Load>({ phase: 'waiting' });
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (!near) return;
    let live = true;
    setLoad({ phase: 'loading' });
    fetchOptionsBundle(symbol).then(
      (bundle) => live && setLoad({ phase: 'ready', bundle }),
      () => live && setLoad({ phase: 'failed' }),
    );
    return () => {
      live = false;
    };
  }, [near, symbol, attempt]);

  return (
    <div ref={ref}>
      <SectionFrame title={t(`${K}title`)} asset={asset}>
        {load.phase === 'waiting' && <p className="vs-muted">{t(`${K}scroll`)}</p>}
        {load.phase === 'loading' && (
          <div className="vs-placeholder" role="status">
            <span className="vs-sr-only">{t(`${K}loading`)}</span>
          </div>
        )}
        {load.phase === 'failed' && (
          <div className="vs-failure" role="alert">
            <span>
              {t(`${K}failed`)}
              {t(`${K}unavailable`)}
            </span>
            <button type="button" className="vs-small-btn" onClick={() => setAttempt((n) => n + 1)}>
              {t(`${K}retry`)}
            </button>
          </div>
        )}
        {load.phase === 'ready' && <Bundle bundle={load.bundle} />}
      </SectionFrame>
    </div>
  );
}

function Bundle({ bundle }: { bundle: OptionsBundle }) {
  return (
    <div className="vs-options">
      <Sub part={bundle.flow} label="flow" render={(d) => <Flow items={d} />} />
      <div className="vs-options-grid">
        <Sub part={bundle.optionsVolume} label="optionsVolume" render={(d) => <Volume v={d} />} />
        <Sub part={bundle.darkpool} label="darkpool" render={(d) => <DarkPool prints={d} />} />
      </div>
      <GexMaxPain gex={bundle.gex} maxPain={bundle.maxPain} />
    </div>
  );
}

function Sub<T>({ part, label, render }: { part: Part<T>; label: string; render: (data: T) => React.ReactNode }) {
  if (!part.available) return <Unavailable label={label} reason={part.reason} />;
  return <>{render(part.data)}</>;
}

function Unavailable({ label, reason }: { label: string; reason: string }) {
  const t = useTranslate();
  return (
    <p className="vs-muted" title={reason}>
      {t(`${K}partUnavailable`, { label: t(`${K}labels.${label}`) })}
    </p>
  );
}

function Head({ title, meta }: { title: string; meta?: string }) {
  return (
    <div className="vs-sub-head">
      <h4>{title}</h4>
      {meta && <span className="vs-meta">{meta}</span>}
    </div>
  );
}

function Flow({ items }: { items: FlowItem[] }) {
  const t = useTranslate();
  const sweeps = items.filter((i) => i.tag === 'sweep').length;
  return (
    <div className="vs-sub">
      <Head title={t(`${K}flowTitle`)} meta={t(`${K}sweeps`, { n: fmtGrouped(sweeps) })} />
      {items.length === 0 ? (
        <p className="vs-muted">{t(`${K}noFlow`)}</p>
      ) : (
        <div className="vs-scroll">
          <table className="vs-table">
            <thead>
              <tr>
                {['side', 'strike', 'expiry', 'premium', 'size', 'type'].map((c) => (
                  <th scope="col" key={c}>
                    {t(`${K}${c}`)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {items.slice(0, ROWS).map((f, i) => (
                <tr key={i}>
                  <td className={f.side === 'call' ? 'vs-up' : f.side === 'put' ? 'vs-down' : 'vs-muted'}>
                    {f.side === 'unknown' ? MISSING : t(`${K}${f.side}`)}
                  </td>
                  <td>{fmtPlain(f.strike)}</td>
                  <td>{f.expiry ?? MISSING}</td>
                  <td>{f.premium === null ? MISSING : `$${fmtCompact(f.premium)}`}</td>
                  <td>{fmtCompact(f.size)}</td>
                  <td>{f.tag ?? MISSING}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

function Volume({ v }: { v: OptionsVolume }) {
  const t = useTranslate();
  const share = v.callPremiumShare === null ? null : Math.round(v.callPremiumShare * 100);
  const items: [string, string, string?][] = [
    ['callVolume', fmtCompact(v.callVolume)],
    ['putVolume', fmtCompact(v.putVolume)],
    ['callPremium', v.callPremium === null ? MISSING : `$${fmtCompact(v.callPremium)}`],
    ['putPremium', v.putPremium === null ? MISSING : `$${fmtCompact(v.putPremium)}`],
    ['callOi', fmtCompact(v.callOi)],
    ['putOi', fmtCompact(v.putOi)],
    ['avgCallVol', fmtCompact(v.avgCallVolume)],
    ['avgPutVol', fmtCompact(v.avgPutVolume)],
    ['putCall', fmtDecimal(v.putCallRatio, 2), v.putCallRatio === null ? '' : v.putCallRatio > 1 ? 'vs-down' : 'vs-up'],
  ];
  return (
    <div className="vs-sub">
      <Head title={t(`${K}volumeTitle`)} meta={v.date} />
      {share !== null && (
        <div className="vs-premium-bar" role="img" aria-label={`${t(`${K}premiumSplit`)}: ${t(`${K}callPremiumShare`, { p: share })}, ${t(`${K}putPremiumShare`, { p: 100 - share })}`}>
          {share > 0 && (
            <span className="vs-premium-call" style={{ width: `${share}%` }}>
              {t(`${K}callPremiumShare`, { p: share })}
            </span>
          )}
          {share < 100 && (
            <span className="vs-premium-put" style={{ width: `${100 - share}%` }}>
              {t(`${K}putPremiumShare`, { p: 100 - share })}
            </span>
          )}
        </div>
      )}
      <dl className="vs-stat-list">
        {items.map(([key, value, tone]) => (
          <div key={key} style={{ display: 'contents' }}>
            <dt>{t(`${K}${key}`)}</dt>
            <dd className={tone}>{value}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}

function DarkPool({ prints }: { prints: DarkPoolPrint[] }) {
  const t = useTranslate();
  return (
    <div className="vs-sub">
      <Head title={t(`${K}darkTitle`)} meta={t(`${K}prints`, { n: fmtGrouped(prints.length) })} />
      {prints.length === 0 ? (
        <p className="vs-muted">{t(`${K}noPrints`)}</p>
      ) : (
        <div className="vs-scroll">
          <table className="vs-table">
            <thead>
              <tr>
                {['time', 'size', 'price', 'value', 'venue'].map((c) => (
                  <th scope="col" key={c}>
                    {t(`${K}${c}`)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {prints.slice(0, ROWS).map((p, i) => (
                <tr key={i}>
                  <td>{fmtAgo(p.time)}</td>
                  <td>{fmtGrouped(p.size)}</td>
                  <td>{p.price === null ? MISSING : `$${fmtPlain(p.price, 2)}`}</td>
                  <td>{p.value === null ? MISSING : `$${fmtGrouped(p.value)}`}</td>
                  <td>{p.venue ?? MISSING}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

function GexMaxPain({ gex, maxPain }: { gex: Part<Gex | null>; maxPain: Part<MaxPainRow[]> }) {
  const t = useTranslate();
  return (
    <div className="vs-sub">
      <Head title={t(`${K}gexTitle`)} />
      <div className="vs-options-grid">
        {gex.available ? (
          <div className="vs-sub">
            <h4>{t(`${K}gamma`)}</h4>
            <dl className="vs-stat-list">
              {(
                [
                  ['regime', gex.data && gex.data.regime !== 'unknown' ? t(`${K}regimeValue`, { regime: t(`${K}regimes.${gex.data.regime}`) }) : MISSING],
                  ['netGamma', fmtCompact(gex.data?.netGamma)],
                  ['callGamma', fmtCompact(gex.data?.callGamma)],
                  ['putGamma', fmtCompact(gex.data?.putGamma)],
                  ['callDelta', fmtCompact(gex.data?.callDelta)],
                  ['putDelta', fmtCompact(gex.data?.putDelta)],
                ] as const
              ).map(([key, value]) => (
                <div key={key} style={{ display: 'contents' }}>
                  <dt>{t(`${K}${key}`)}</dt>
                  <dd>{value}</dd>
                </div>
              ))}
            </dl>
          </div>
        ) : (
          <Unavailable label="gex" reason={gex.reason} />
        )}
        {maxPain.available ? (
          <div className="vs-sub">
            <h4>{t(`${K}maxPain`)}</h4>
            {maxPain.data.length === 0 ? (
              <p className="vs-muted">{t(`${K}noMaxPain`)}</p>
            ) : (
              <table className="vs-table">
                <thead>
                  <tr>
                    <th scope="col">{t(`${K}expiry`)}</th>
                    <th scope="col">{t(`${K}maxPainCol`)}</th>
                    <th scope="col">{t(`${K}close`)}</th>
                  </tr>
                </thead>
                <tbody>
                  {maxPain.data.map((m, i) => (
                    <tr key={`${m.expiry ?? ''}-${i}`}>
                      <td>{m.expiry ?? MISSING}</td>
                      <td>{fmtPlain(m.maxPain)}</td>
                      <td>{fmtPlain(m.close)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )}
          </div>
        ) : (
          <Unavailable label="maxPain" reason={maxPain.reason} />
        )}
      </div>
    </div>
  );
}
