// The live line under a running turn: phase phrase, elapsed time and slowness notes.
import { useEffect, useState } from 'react';
import { elapsedText, progressPhase, progressPhrase } from '../toolDisplay';
import type { ChatMessage } from '../types';

const SLOW_MS = 45000;
const VERY_SLOW_MS = 90000;
const ROTATE_MS = 3400;
const FADE_MS = 400;

export function ProgressLine({
  last,
  startedAt,
  lastEventAt,
  onStop,
}: {
  last: ChatMessage | undefined;
  startedAt: number;
  lastEventAt: number;
  onStop: () => void;
}) {
  const [now, setNow] = useState(Date.now());
  const [k, setK] = useState(0);
  const [fading, setFading] = useState(false);
  useEffect(() => {
    const tick = setInterval(() => setNow(Date.now()), 1000);
    let fade: ReturnType<typeof setTimeout> | undefined;
    const rotate = setInterval(() => {
      setFading(true);
      fade = setTimeout(() => {
        setK((x) => x + 1);
        setFading(false);
      }, FADE_MS);
    }, ROTATE_MS);
    return () => {
      clearInterval(tick);
      clearInterval(rotate);
      if (fade) clearTimeout(fade);
    };
  }, []);

  const steps = last?.role === 'assistant' ? (last.toolSteps ?? []).filter((s) => !s.synthetic) : [];
  const hasText = last?.role === 'assistant' && last.content.length > 0;
  const phase = progressPhase(hasText, steps);
  const quiet = now - lastEventAt;
  const slow = quiet >= SLOW_MS;
  const verySlow = quiet >= VERY_SLOW_MS;
  const phrase = verySlow ? 'Connection may be slow' : slow ? 'Taking longer than usual' : progressPhrase(phase, k, steps);
  const elapsed = elapsedText(now - startedAt);
  return (
    <div className="vc-progress" role="status" data-testid="progress-line">
      <div className={`vc-progress-line${slow ? ' vc-progress-slow' : ''}`}>
        {slow && <span aria-hidden="true">⚠ </span>}
        <span className={`vc-progress-phrase${fading ? ' vc-fading' : ''}`}>{phrase}</span>
        {elapsed && <span className="vc-muted"> · {elapsed}</span>}
      </div>
      {slow && (
        <div className="vc-progress-note">
          {verySlow
            ? "The AI is still processing your request. If it doesn't respond, your conversation is saved — you can come back later."
            : 'Complex queries can take a minute. Your response is being generated.'}
          <button type="button" className="vc-button-small" onClick={onStop}>
            Stop generating
          </button>
        </div>
      )}
      {!slow && phase !== 'generating' && (
        <div className="vc-shimmer" aria-hidden="true">
          <span />
          <span />
          <span />
        </div>
      )}
    </div>
  );
}
