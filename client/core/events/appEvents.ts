// Named application events, sent on the window. Delivery is synchronous, in subscription
// order (the platform's own dispatch semantics).

// The asset kinds an event may name; the watchlists feature's own type is this union.
export type EventAssetType = 'STOCK' | 'CRYPTO' | 'FOREX' | 'COMMODITY';

export type ToastKind = 'success' | 'info' | 'warn' | 'error';
export interface ToastRequest {
  kind: ToastKind;
  message: string;
  ttl?: number;
}

export type AssetSection = 'notes' | 'fundamentals' | 'profile' | 'chart' | 'news' | 'overview';
export type FocusWidget =
  | 'sector-heatmap'
  | 'short-volume'
  | 'insider'
  | 'energy-panel'
  | 'onchain-panel'
  | 'movers'
  | 'morning-brief-inline';

/** Every event of the program with its payload (`undefined` when it carries none). */
export interface AppEventMap {
  'veko:toast': ToastRequest;
  'veko:auth-logout': undefined;
  'veko:focus-chat': { newTab: boolean };
  'veko:focus-search': undefined;
  'veko:focus-asset-section': { symbol: string; section: AssetSection };
  'veko:focus-dashboard-view': { view: string };
  'veko:focus-widget': { widget: FocusWidget; symbol?: string; market?: string };
  'veko:scroll-to-widget': { id: string };
  'veko:set-chat-persona': { persona: string };
  'veko:memory-forget': { all: true } | { symbol: string };
  'veko:open-activity-detail': { activity?: unknown; activityId?: string };
  'veko:open-alert-composer': { symbol?: string; operator?: string; threshold?: number; message?: string };
  'veko:open-alerts-drawer': undefined;
  'veko:alert-rule-triggered': Record<string, unknown>;
  'veko:open-asset-notes': { symbol: string; content?: string };
  'veko:open-watchlist-quickadd': { symbol?: string };
  'veko:open-template-picker': undefined;
  'veko:apply-template-layout': { layouts: unknown };
  'veko:onboarding-template-applied': { templateId: string; workspaceId: string | null };
  'veko:switch-workspace': { name: string };
  'veko:open-create-workspace': undefined;
  'veko:workspace-saved': { id: string };
  'veko:open-insider-history': { name: string };
  'veko:open-asset': { symbol: string; type: EventAssetType };
  'veko:open-advanced-settings': undefined;
  'veko:scroll-to-tours': undefined;
  'open-auth-modal': undefined;
  'alert-triggered': Record<string, unknown>;
  'brokerage-connect-callback': undefined;
}

export type AppEventName = keyof AppEventMap;

type Target = Pick<Window, 'addEventListener' | 'removeEventListener' | 'dispatchEvent'>;

function target(): Target | null {
  return typeof window !== 'undefined' ? window : null;
}

export function sendAppEvent<K extends AppEventName>(
  name: K,
  ...payload: AppEventMap[K] extends undefined ? [] : [AppEventMap[K]]
): void {
  const t = target();
  if (!t) return;
  t.dispatchEvent(new CustomEvent(name, { detail: payload[0] }));
}

export function onAppEvent<K extends AppEventName>(name: K, handler: (payload: AppEventMap[K]) => void): () => void {
  const t = target();
  if (!t) return () => {};
  const listener = (e: Event) => handler((e as CustomEvent).detail as AppEventMap[K]);
  t.addEventListener(name, listener);
  return () => t.removeEventListener(name, listener);
}

export function showToast(kind: ToastKind, message: string, ttl?: number): void {
  sendAppEvent('veko:toast', ttl === undefined ? { kind, message } : { kind, message, ttl });
}
