// The tabs slice: opening, closing and switching tabs, their context assets, and saving the
// tabs to local storage 500 ms after the last change (never while a turn streams).
import type { StoreApi } from 'zustand/vanilla';
import type { ChatTab } from '../types';
import { freshTab } from './ids';
import { CONVERSATION_VIEW, type ChatKit, type ChatState } from './kit';
import { createSafeStorage, type WriteOutcome } from '../../shared/storage/safeStorage';
import { restoreTabs, serializeTabs, slimmerForms, type StoredTab } from './tabStorage';

export const CHAT_TABS_KEY = 'veko:chatTabs';
export const CHAT_ACTIVE_TAB_KEY = 'veko:chatActiveTab';
/** Which user the stored tabs belong to, so another account never sees them. */
export const CHAT_TABS_OWNER_KEY = 'veko:chatTabs-owner-v1';

export const SAVE_DELAY_MS = 500;
export const CONTEXT_LIMIT = 10;

export type TabsSlice = Pick<
  ChatState,
  | 'tabs'
  | 'activeTabId'
  | 'activeTab'
  | 'newTab'
  | 'newConversation'
  | 'closeTab'
  | 'switchTab'
  | 'addContext'
  | 'removeContext'
  | 'clearSuggestions'
  | 'adoptUser'
  | 'clearStoredTabs'
  | 'saveNow'
>;

export function readStored(kit: Pick<ChatKit, 'storage'>, key: string): string | null {
  return createSafeStorage(kit.storage).read(key);
}

/** The tabs as stored, with the tabs restored from a cut copy. */
export function restoreStoredTabs(kit: Pick<ChatKit, 'storage' | 'now'>) {
  return restoreTabs(readStored(kit, CHAT_TABS_KEY), readStored(kit, CHAT_ACTIVE_TAB_KEY), kit.now());
}

/** Ends a tab's turn where it stands: the partial answer stays. */
export function stopTab(kit: ChatKit, id: string): void {
  const tab = kit.tabById(id);
  if (!tab) return;
  tab.abortController?.abort();
  const last = tab.messages[tab.messages.length - 1];
  kit.updateTab(id, (t) => {
    const next = last && last.role === 'assistant' && last.isStreaming ? kit.updateLast(t, (m) => ({ ...m, isStreaming: false })) : t;
    return { ...next, isStreaming: false, abortController: null };
  });
}

/** Adds a tab and shows it, stopping the turn of the tab it replaces on screen. */
export function openTab(kit: ChatKit, tab: ChatTab): void {
  const active = kit.get().activeTab();
  if (active.isStreaming) stopTab(kit, active.id);
  kit.set((s) => ({ tabs: [...s.tabs, tab], activeTabId: tab.id, ...CONVERSATION_VIEW }));
}

export function createTabsSlice(
  kit: ChatKit,
  restored: { tabs: ChatTab[]; activeTabId: string },
): { slice: TabsSlice; watch(store: StoreApi<ChatState>): () => void } {
  const { deps, set, get, now, storage, warn, trimmedTabs, tabById, updateTab } = kit;
  // A full storage is met with ever slimmer copies, so it is not reported on each refusal.
  const stored = createSafeStorage(storage);
  const read = stored.read;
  let currentUser: string | null = null;
  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let quotaLogged = false;

  const slice: TabsSlice = {
    tabs: restored.tabs,
    activeTabId: restored.activeTabId,

    activeTab() {
      const s = get();
      return s.tabs.find((t) => t.id === s.activeTabId) ?? s.tabs[0];
    },

    newTab() {
      openTab(kit, freshTab(now()));
    },
    newConversation() {
      get().newTab();
    },
    closeTab(id) {
      const s = get();
      const idx = s.tabs.findIndex((t) => t.id === id);
      if (idx < 0) return;
      s.tabs[idx].abortController?.abort();
      let tabs = s.tabs.filter((t) => t.id !== id);
      let activeTabId = s.activeTabId;
      if (!tabs.length) {
        tabs = [freshTab(now())];
        activeTabId = tabs[0].id;
      } else if (id === s.activeTabId) {
        activeTabId = (tabs[idx] ?? tabs[tabs.length - 1]).id;
      }
      trimmedTabs.delete(id);
      set({ tabs, activeTabId, ...(activeTabId !== s.activeTabId ? { memoryOpen: false, memoryRequest: null } : {}) });
    },
    switchTab(id) {
      if (!tabById(id)) return;
      set({ activeTabId: id, ...CONVERSATION_VIEW });
    },
    addContext(asset) {
      const tab = get().activeTab();
      if (tab.currentContext.some((a) => a.symbol === asset.symbol) || tab.currentContext.length >= CONTEXT_LIMIT) return;
      updateTab(tab.id, (t) => ({ ...t, currentContext: [...t.currentContext, asset] }));
    },
    removeContext(symbol) {
      const tab = get().activeTab();
      updateTab(tab.id, (t) => ({ ...t, currentContext: t.currentContext.filter((a) => a.symbol !== symbol) }));
    },
    clearSuggestions() {
      updateTab(get().activeTab().id, (t) => ({ ...t, suggestions: [] }));
    },

    adoptUser(userId) {
      if (!userId) return;
      const owner = read(CHAT_TABS_OWNER_KEY);
      const previous = currentUser;
      currentUser = userId;
      const foreign = (owner !== null && owner !== userId) || (previous !== null && previous !== userId);
      if (!foreign) return;
      for (const t of get().tabs) t.abortController?.abort();
      const tab = freshTab(now());
      set({ tabs: [tab], activeTabId: tab.id, conversations: [], ...CONVERSATION_VIEW });
    },

    clearStoredTabs() {
      for (const t of get().tabs) t.abortController?.abort();
      stored.remove(CHAT_TABS_KEY, CHAT_ACTIVE_TAB_KEY, CHAT_TABS_OWNER_KEY);
      const tab = freshTab(now());
      set({ tabs: [tab], activeTabId: tab.id, conversations: [], ...CONVERSATION_VIEW });
      if (saveTimer) clearTimeout(saveTimer);
      saveTimer = null;
    },

    saveNow() {
      if (!storage) return;
      const s = get();
      if (s.tabs.some((t) => t.isStreaming)) return;
      const whole = serializeTabs(s.tabs, trimmedTabs);
      const write = (tabs: StoredTab[]): WriteOutcome => {
        const entries: [string, string][] = [
          [CHAT_TABS_KEY, JSON.stringify(tabs)],
          [CHAT_ACTIVE_TAB_KEY, s.activeTabId],
        ];
        if (currentUser) entries.push([CHAT_TABS_OWNER_KEY, currentUser]);
        for (const [key, value] of entries) {
          const outcome = stored.write(key, value);
          if (outcome !== 'saved') return outcome;
        }
        return 'saved';
      };
      if (write(whole) !== 'full') return;
      if (!quotaLogged) {
        quotaLogged = true;
        warn('local storage is full; saving a trimmed copy of the chat tabs');
      }
      for (const form of slimmerForms(whole, s.activeTabId)) {
        if (write(form) !== 'full') return;
      }
      deps.onSaveFailed?.();
    },
  };

  function watch(store: StoreApi<ChatState>): () => void {
    const unsubscribe = store.subscribe((state, prev) => {
      if (state.tabs === prev.tabs && state.activeTabId === prev.activeTabId) return;
      if (saveTimer) clearTimeout(saveTimer);
      saveTimer = null;
      if (state.tabs.some((t) => t.isStreaming)) return;
      saveTimer = setTimeout(() => {
        saveTimer = null;
        store.getState().saveNow();
      }, SAVE_DELAY_MS);
    });
    return () => {
      unsubscribe();
      if (saveTimer) clearTimeout(saveTimer);
    };
  }

  return { slice, watch };
}
