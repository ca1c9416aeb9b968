// Connectivity state and the browser online/offline watcher.
import { createStore, type StoreApi } from 'zustand/vanilla';

export interface ConnectivityState {
  isOnline: boolean;
  wasOffline: boolean;
  lastOnlineAt: number;
  setOnline(online: boolean): void;
  clearWasOffline(): void;
}

export type ConnectivityStoreApi = StoreApi<ConnectivityState>;

export function createConnectivityStore(initialOnline: boolean, now: () => number = Date.now): ConnectivityStoreApi {
  return createStore<ConnectivityState>()((set, get) => ({
    isOnline: initialOnline,
    wasOffline: false,
    lastOnlineAt: now(),
    setOnline(online) {
      if (online === get().isOnline) return;
      if (online) set({ isOnline: true, wasOffline: true, lastOnlineAt: now() });
      else set({ isOnline: false });
    },
    clearWasOffline() {
      if (get().wasOffline) set({ wasOffline: false });
    },
  }));
}

function navigatorOnline(): boolean {
  const nav = globalThis.navigator as Navigator | undefined;
  return typeof nav?.onLine === 'boolean' ? nav.onLine : true;
}

export const ConnectivityStore: ConnectivityStoreApi = createConnectivityStore(navigatorOnline());

export const ONLINE_DEBOUNCE_MS = 1500;

/** Coming online must hold for 1500 ms; going offline counts at once. Returns the uninstaller. */
export function installOnlineWatcher(
  target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window,
  readOnline: () => boolean = navigatorOnline,
  store: ConnectivityStoreApi = ConnectivityStore,
): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const cancel = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
  const onChange = () => {
    cancel();
    if (readOnline()) {
      timer = setTimeout(() => {
        timer = undefined;
        store.getState().setOnline(true);
      }, ONLINE_DEBOUNCE_MS);
    } else {
      store.getState().setOnline(false);
    }
  };
  target.addEventListener('online', onChange);
  target.addEventListener('offline', onChange);
  store.getState().setOnline(readOnline());
  return () => {
    cancel();
    target.removeEventListener('online', onChange);
    target.removeEventListener('offline', onChange);
  };
}
