// Opens addresses outside the interface: system browser, mail or telephone handler.
import { showToast } from '../events/appEvents';
import { translate } from '../i18n/translate';
import { BridgeUnavailableError, invoke } from './bridge';

const ALLOWED = new Set(['http:', 'https:', 'mailto:', 'tel:']);

/**
 * The address as the web platform serialises it (non-ASCII and spaces percent-encoded, host in
 * its ASCII form), so the shell's scope judges exactly what will be opened; null when unparsable.
 */
export function normaliseUrl(url: string): string | null {
  try {
    return new URL(url).href;
  } catch {
    return null;
  }
}

export function isOpenableUrl(url: string): boolean {
  const href = normaliseUrl(url);
  return href !== null && ALLOWED.has(new URL(href).protocol);
}

function refused(): false {
  showToast('error', translate('link.refused'));
  return false;
}

/**
 * Other schemes are refused before any way of opening, and the user is told. The new-window
 * fallback is used only when the shell command does not exist, never after the shell refused.
 */
export async function openExternal(url: string, win: Pick<Window, 'open'> | undefined = globalThis.window): Promise<boolean> {
  const href = normaliseUrl(url);
  if (href === null || !isOpenableUrl(href)) return refused();
  try {
    await invoke('plugin:opener|open_url', { url: href });
    return true;
  } catch (e) {
    if (e instanceof BridgeUnavailableError && win) {
      win.open(href, '_blank', 'noopener,noreferrer');
      return true;
    }
    return refused();
  }
}
