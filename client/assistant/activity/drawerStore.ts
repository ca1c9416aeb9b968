// Which activity the detail drawer shows, and the fetch of a recorded one.
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { ActivityApi } from './activityStore';
import { parseItem } from './feed';
import type { ActivityItem } from './types';

export interface DrawerState {
  open: boolean;
  item: ActivityItem | null;
  loading: boolean;
  show(payload: { activity?: unknown; activityId?: string } | undefined): void;
  close(): void;
}

export function createDrawerStore(api: Pick<ActivityApi, 'get'>): StoreApi<DrawerState> {
  // Only the answer for the latest request may fill the drawer.
  let request = 0;
  return createStore<DrawerState>()((set) => ({
    open: false,
    item: null,
    loading: false,
    show(payload) {
      const mine = ++request;
      const given = parseItem(payload?.activity);
      if (given) {
        set({ open: true, item: given, loading: false });
        return;
      }
      const id = payload?.activityId;
      if (typeof id !== 'string' || !id) return;
      set({ open: true, item: null, loading: true });
      api
        .get(`/activity/${encodeURIComponent(id)}`)
        .then((raw) => {
          if (mine === request) set({ item: parseItem(raw), loading: false });
        })
        .catch(() => {
          if (mine === request) set({ loading: false });
        });
    },
    close() {
      request += 1;
      set({ open: false, item: null, loading: false });
    },
  }));
}
