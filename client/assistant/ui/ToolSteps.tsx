// Tool-step chips, their summary button and the step detail; and the sources block.
import { useState } from 'react';
import { openExternal } from '../../core/shell/opener';
import {
  argumentSummary,
  chipText,
  cleanedLabel,
  isFailed,
  sourceLabel,
  stepsSummary,
} from '../toolDisplay';
import type { SourceItem, ToolStep } from '../types';
import { ToolPinToggle } from '../charts/ToolPinToggle';
import { copyText } from './clipboard';

function statusWord(step: ToolStep): string {
  if (step.status === 'running') return 'in progress…';
  if (isFailed(step)) return 'failed';
  return 'completed';
}

function statusIcon(step: ToolStep): string {
  if (step.status === 'running') return '◌';
  if (isFailed(step)) return '✕';
  return '✓';
}

function StepDetail({ step }: { step: ToolStep }) {
  const [open, setOpen] = useState(false);
  const [copied, setCopied] = useState(false);
  const source = sourceLabel(step.tool);
  const query = argumentSummary(step.args);
  // Copied exactly as received: the truncation marker tells the reader the preview is cut.
  const raw = step.output_preview ?? '';
  return (
    <li className="vc-step">
      <button type="button" className="vc-step-toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span className={`vc-step-icon vc-status-${step.status ?? 'completed'}`}>{statusIcon(step)}</span>
        {cleanedLabel(step)}
      </button>
      {open && (
        <div className="vc-step-body">
          <div>
            <span className="vc-muted">Source</span> <span className={`vc-tone-${source.tone}`}>{source.source}</span> ·{' '}
            {statusWord(step)}
          </div>
          {query && (
            <div>
              <span className="vc-muted">Query</span> {query}
            </div>
          )}
          {raw && (
            <button
              type="button"
              className="vc-link-button"
              onClick={() =>
                void copyText(raw).then((ok) => {
                  if (!ok) return;
                  setCopied(true);
                  setTimeout(() => setCopied(false), 1500);
                })
              }
            >
              {copied ? 'Copied' : 'Copy raw'}
            </button>
          )}
          <ToolPinToggle step={step} />
        </div>
      )}
    </li>
  );
}

export function ToolStepsBlock({ steps }: { steps: ToolStep[] }) {
  const [open, setOpen] = useState(false);
  const shown = steps.filter((s) => !s.synthetic);
  if (!shown.length) return null;
  const running = shown.some((s) => s.status === 'running');
  return (
    <div className="vc-tools" data-testid="tool-steps">
      <div className="vc-chips">
        {shown.map((s, i) => (
          <span
            key={`${s.displayName ?? s.tool}-${i}`}
            className={`vc-chip${isFailed(s) ? ' vc-chip-failed' : s.status === 'running' ? ' vc-chip-running' : ''}`}
            title={s.displayName || s.tool}
            data-testid="tool-chip"
          >
            {chipText(s)}
          </span>
        ))}
      </div>
      <button
        type="button"
        className="vc-link-button"
        aria-expanded={open && !running}
        onClick={() => !running && setOpen(!open)}
      >
        {stepsSummary(shown)}
      </button>
      {open && !running && (
        <ul className="vc-step-list">
          {shown.map((s, i) => (
            <StepDetail key={`${s.displayName ?? s.tool}-${i}`} step={s} />
          ))}
        </ul>
      )}
    </div>
  );
}

function hostOf(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return '';
  }
}

function openSource(url: string): void {
  void openExternal(url);
}

export function SourcesBlock({ sources }: { sources: SourceItem[] }) {
  const [open, setOpen] = useState(false);
  const n = sources.length;
  return (
    <div className="vc-sources" data-testid="sources">
      <button type="button" className="vc-link-button" aria-expanded={open} onClick={() => setOpen(!open)}>
        {`Analyzed ${n} source${n === 1 ? '' : 's'}`}
      </button>
      {open && (
        <ol className="vc-source-list">
          {sources.map((s, i) => {
            const host = hostOf(s.url);
            const bare = host.replace(/^www\./, '');
            return (
              <li key={s.url}>
                <button type="button" className="vc-source" title={s.url} onClick={() => openSource(s.url)}>
                  {host && (
                    <img
                      className="vc-favicon"
                      alt=""
                      width={16}
                      height={16}
                      src={`https://www.google.com/s2/favicons?domain=${encodeURIComponent(host)}&sz=32`}
                      onError={(e) => ((e.currentTarget as HTMLImageElement).style.display = 'none')}
                    />
                  )}
                  <span className="vc-source-title">{s.title || bare}</span>
                  <span className="vc-muted">{host}</span>
                  <span className="vc-muted">[{i + 1}]</span>
                </button>
              </li>
            );
          })}
        </ol>
      )}
    </div>
  );
}
