/**
 * Usage events. Call sites record an event by name with flat parameters; the sink that
 * buffers, flushes and forwards them is installed later with `setTrackSink`. Until then
 * events are kept in a short queue so nothing recorded during start-up is lost.
 */
export type TrackParams = Record<string, string | number | boolean | undefined>;
export type TrackSink = (name: string, params: TrackParams) => void;

const MAX_QUEUED = 200;
let sink: TrackSink | null = null;
const queue: Array<[string, TrackParams]> = [];

export function track(name: string, params: TrackParams = {}): void {
  try {
    if (sink) sink(name, params);
    else if (queue.length < MAX_QUEUED) queue.push([name, params]);
  } catch {
    // usage events never break the caller
  }
}

/** Installs the real sink and hands it what was recorded before it existed. */
export function setTrackSink(next: TrackSink | null): void {
  sink = next;
  if (!next) return;
  for (const [name, params] of queue.splice(0)) track(name, params);
}
