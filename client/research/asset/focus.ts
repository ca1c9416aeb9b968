// Section focus requests that arrive before their panel has loaded (the command palette opens a
// tab and asks for a section at once). Small and loaded with the frame; the panel takes its
// request when it mounts.
import { onAppEvent } from '../../core/events/appEvents';

let pending: { symbol: string; section: string } | null = null;
let installed = false;

export function installFocusMemo(): void {
  if (installed) return;
  installed = true;
  onAppEvent('veko:focus-asset-section', (p) => {
    if (p && typeof p.section === 'string') pending = { symbol: String(p.symbol ?? ''), section: p.section };
  });
}

/** The section last asked for this symbol (or for no symbol), taken once. */
export function takePendingFocus(symbol: string): string | null {
  if (!pending) return null;
  const { symbol: s, section } = pending;
  if (s && s.toUpperCase() !== symbol.toUpperCase()) return null;
  pending = null;
  return section;
}

/** A mounted panel has seen the request itself. */
export function clearPendingFocus(): void {
  pending = null;
}
