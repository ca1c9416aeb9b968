// Opens addresses outside the interface: system browser, mail or telephone handler.
import { BridgeUnavailableError, invoke } from './bridge';

const ALLOWED = new Set(['http:', 'https:', 'mailto:', 'tel:']);

export function isOpenableUrl(url: string): boolean {
  try {
    return ALLOWED.has(new URL(url).protocol.toLowerCase());
  } catch {
    return false;
  }
}

/**
 * Other schemes are refused before any way of opening. The new-window fallback is used only
 * when the shell command does not exist, never after the shell refused the address.
 */
export async function openExternal(url: string, win: Pick<Window, 'open'> | undefined = globalThis.window): Promise<boolean> {
  if (!isOpenableUrl(url)) return false;
  try {
    await invoke('plugin:opener|open_url', { url });
    return true;
  } catch (e) {
    if (e instanceof BridgeUnavailableError && win) {
      win.open(url, '_blank', 'noopener,noreferrer');
      return true;
    }
    return false;
  }
}
