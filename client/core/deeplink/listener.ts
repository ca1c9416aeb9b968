// Receives the shell's `veko:` links: the ones handed over while the program runs (the
// new-link event) and the one it was started with (read once after subscribing).
import { track } from '../analytics/track';
import { sendAppEvent } from '../events/appEvents';
import { hasBridge, invoke, registerCallback, unregisterCallback } from '../shell/bridge';
import { focusWindow } from '../shell/window';
import { classifyLink, parseAddress, type AddressParser } from './links';
import { setPendingAttributionToken } from './pending';

export const NEW_LINK_EVENT = 'deep-link://new-url';

export interface DeepLinkDeps {
  inShell: () => boolean;
  /** Subscribes to the new-link event; rejects when the shell refuses. */
  subscribe: (handler: (links: unknown) => void) => Promise<void>;
  /** The launch links, or null. */
  getCurrent: () => Promise<unknown>;
  focus: () => Promise<void>;
  storeToken: (token: string) => void;
  track: (name: string) => void;
  brokerageReturned: () => void;
  parse: AddressParser;
}

export const shellDeepLinkDeps: DeepLinkDeps = {
  inShell: hasBridge,
  async subscribe(handler) {
    const id = registerCallback((raw) => handler((raw as { payload?: unknown } | null)?.payload));
    try {
      await invoke('plugin:event|listen', { event: NEW_LINK_EVENT, target: { kind: 'Any' }, handler: id });
    } catch (e) {
      unregisterCallback(id);
      throw e;
    }
  },
  getCurrent: () => invoke('plugin:deep-link|get_current'),
  focus: focusWindow,
  storeToken: setPendingAttributionToken,
  track: (name) => track(name),
  brokerageReturned: () => sendAppEvent('brokerage-connect-callback'),
  parse: parseAddress,
};

function addressList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

/** Handles a list of addresses in order; foreign or broken ones are skipped. */
export function handleLinks(addresses: readonly string[], deps: DeepLinkDeps): void {
  for (const address of addresses) {
    let link;
    try {
      link = classifyLink(address, deps.parse);
    } catch (e) {
      console.warn('[deep-link] failed to parse URL', address, e);
      continue;
    }
    if (!link) continue;
    void deps.focus().catch(() => undefined);
    if (link.kind === 'attribution' && link.token) {
      deps.storeToken(link.token);
      deps.track('deep_link_attribution_token');
    } else if (link.kind === 'brokerage') {
      deps.track('deep_link_brokerage_callback');
      deps.brokerageReturned();
    }
  }
}

let started = false;

/** Test hook: a new process. */
export function resetDeepLinkListener(): void {
  started = false;
}

/** Subscribes once per process; then reads the launch links once and handles those not already delivered. */
export async function startDeepLinkListener(deps: DeepLinkDeps = shellDeepLinkDeps): Promise<void> {
  if (started || !deps.inShell()) return;
  started = true;
  const delivered = new Set<string>();
  try {
    await deps.subscribe((payload) => {
      const list = addressList(payload);
      list.forEach((a) => delivered.add(a));
      handleLinks(list, deps);
    });
    const current = addressList(await deps.getCurrent());
    handleLinks(
      current.filter((a) => !delivered.has(a)),
      deps,
    );
  } catch (e) {
    console.warn('[deep-link] init failed (likely web/dev target):', e);
  }
}
