// Gradual reveal of streamed text: a rate that grows with the backlog, applied per frame.

export function revealRate(backlog: number, streaming: boolean): number {
  const base = Math.max(55 + 35 * Math.sqrt(backlog), backlog / 1.5);
  return streaming ? base : Math.max(base, 1000, backlog / 0.3);
}

export interface RevealState {
  shown: number;
  carry: number;
}

const MAX_FRAME_MS = 100;
const SLOW_BACKLOG = 80;
const SLOW_MAX_PER_FRAME = 3;

/** Advances the reveal by one frame of `frameMs` towards `target` characters. */
export function revealStep(state: RevealState, target: number, frameMs: number, streaming: boolean): RevealState {
  if (target < state.shown) return streaming ? { shown: 0, carry: 0 } : { shown: target, carry: 0 };
  const backlog = target - state.shown;
  if (backlog === 0) return { shown: state.shown, carry: 0 };
  const dt = Math.min(Math.max(frameMs, 0), MAX_FRAME_MS) / 1000;
  const exact = revealRate(backlog, streaming) * dt + state.carry;
  let whole = Math.floor(exact);
  const carry = exact - whole;
  if (streaming && backlog < SLOW_BACKLOG) whole = Math.min(whole, SLOW_MAX_PER_FRAME);
  return { shown: Math.min(target, state.shown + whole), carry };
}
