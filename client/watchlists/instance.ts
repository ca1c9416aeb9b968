// The program's one AssetStore, wired to the API client, local storage and the session.
import { api } from '../core/api';
import { track } from '../core/analytics/track';
import { AuthStore } from '../core/auth/authStore';
import { showToast } from '../core/events/appEvents';
import { reportStorageFull } from '../core/persist/localStore';
import { createAssetStore } from './assetStore';

function localStorageOrNull(): Storage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}

export const AssetStore = createAssetStore({
  api,
  storage: localStorageOrNull(),
  track: (name, params) => track(name, params),
  toast: (kind, message) => showToast(kind, message),
  systemLanguage: () => (typeof navigator !== 'undefined' ? navigator.language ?? '' : ''),
  now: () => Date.now(),
  onStorageFull: reportStorageFull,
  isSignedIn: () => AuthStore.getState().isAuthenticated,
});
