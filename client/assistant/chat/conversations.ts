// The conversations slice: the history list, opening and deleting a conversation, and which
// view the chat column shows (conversation, history or memory).
import type { ChatMessage, ConversationSummary } from '../types';
import { freshTab, newMessageId } from './ids';
import { CONVERSATION_VIEW, isObject, type ChatKit, type ChatState } from './kit';
import { openTab } from './tabs';

function conversationMessages(detail: Record<string, unknown>, now: () => number): ChatMessage[] {
  const raw = Array.isArray(detail.messages) ? detail.messages.filter(isObject) : [];
  return raw
    .filter((m) => m.role !== 'SYSTEM')
    .map((m) => {
      const role = m.role === 'USER' ? 'user' : 'assistant';
      const ts = typeof m.createdAt === 'string' ? Date.parse(m.createdAt) : NaN;
      const msg: ChatMessage = {
        id: typeof m.id === 'string' ? m.id : newMessageId(now()),
        role,
        content: typeof m.content === 'string' ? m.content : '',
        timestamp: Number.isNaN(ts) ? 0 : ts,
        isStreaming: false,
      };
      if (role === 'assistant') msg.toolSteps = [];
      if (m.chartData !== undefined && m.chartData !== null) msg.chartData = m.chartData;
      return msg;
    });
}

export type ConversationsSlice = Pick<
  ChatState,
  | 'conversations'
  | 'conversationsLoading'
  | 'historyOpen'
  | 'memoryOpen'
  | 'memoryRequest'
  | 'loadConversations'
  | 'loadConversation'
  | 'removeConversation'
  | 'toggleHistory'
  | 'openMemory'
  | 'closeMemory'
  | 'showConversation'
  | 'resetForLogout'
>;

export function createConversationsSlice(kit: ChatKit): ConversationsSlice {
  const { deps, set, get, now, trimmedTabs, updateTab } = kit;
  const openingConversations = new Set<string>();

  return {
    conversations: [],
    conversationsLoading: false,
    historyOpen: false,
    memoryOpen: false,
    memoryRequest: null,

    async loadConversations() {
      set({ conversationsLoading: true });
      try {
        const res = await deps.api.get<Record<string, unknown>>('/conversations?page=1&limit=30');
        const list = isObject(res) ? (res.conversations ?? res.data) : undefined;
        set({
          conversations: Array.isArray(list) ? (list.filter((c) => isObject(c) && c.id !== undefined) as ConversationSummary[]) : [],
          conversationsLoading: false,
        });
      } catch {
        set({ conversationsLoading: false });
      }
    },

    async loadConversation(id) {
      const open = get().tabs.find((t) => t.conversationId === id);
      if (open) {
        set({ activeTabId: open.id, ...CONVERSATION_VIEW });
        deps.onFeedbackNeeded?.(id);
        // A tab restored from a cut copy fetches its older messages again.
        if (!trimmedTabs.has(open.id) || open.isStreaming) return;
      }
      if (openingConversations.has(id)) return;
      openingConversations.add(id);
      try {
        const detail = await deps.api.get<Record<string, unknown>>(`/conversations/${encodeURIComponent(id)}`);
        if (!isObject(detail)) return;
        const messages = conversationMessages(detail, now);
        const tab = get().tabs.find((t) => t.conversationId === id);
        if (tab) {
          if (trimmedTabs.has(tab.id) && !tab.isStreaming) {
            trimmedTabs.delete(tab.id);
            updateTab(tab.id, (t) => ({ ...t, messages }));
          }
          // Opened meanwhile by another request.
          if (!open) {
            set({ activeTabId: tab.id, ...CONVERSATION_VIEW });
            deps.onFeedbackNeeded?.(id);
          }
          return;
        }
        // The cut tab was closed while its messages were on the way.
        if (open) return;
        const first = messages[0]?.content ?? '';
        const title = (typeof detail.title === 'string' && detail.title) || first.slice(0, 40) || 'Conversation';
        openTab(kit, { ...freshTab(now()), conversationId: id, title, messages });
        deps.onFeedbackNeeded?.(id);
      } catch {
        // the list simply stays as it is
      } finally {
        openingConversations.delete(id);
      }
    },

    async removeConversation(id) {
      try {
        await deps.api.delete(`/conversations/${encodeURIComponent(id)}`);
      } catch {
        return;
      }
      set((s) => ({ conversations: s.conversations.filter((c) => c.id !== id) }));
      for (const t of get().tabs.filter((x) => x.conversationId === id)) get().closeTab(t.id);
    },

    toggleHistory() {
      const open = !get().historyOpen;
      if (open) void get().loadConversations();
      set(open ? { historyOpen: true, memoryOpen: false, memoryRequest: null } : { historyOpen: false });
    },
    openMemory(request) {
      set({ memoryOpen: true, historyOpen: false, memoryRequest: request ? { ...request } : null });
    },
    closeMemory() {
      set({ memoryOpen: false, memoryRequest: null });
    },
    showConversation() {
      set(CONVERSATION_VIEW);
    },

    resetForLogout() {
      set({ conversations: [], conversationsLoading: false, pendingForceAgent: null, ...CONVERSATION_VIEW });
    },
  };
}
