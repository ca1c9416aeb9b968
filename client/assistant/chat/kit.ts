// What the chat store's slices share: the backend calls, the store's state and the small
// helpers every slice uses to change one tab.
import type { StoreApi } from 'zustand/vanilla';
import type { ForgetRequest } from '../memory';
import type {
  AgentId,
  AssetRef,
  ChatMessage,
  ChatMode,
  ChatTab,
  ConversationSummary,
  Persona,
  StreamHandle,
  ToolStep,
} from '../types';

export interface StreamEvent {
  type: string;
  data: string;
}

/** The backend calls the store needs; the application passes its API client. */
export interface ChatApi {
  get<T = unknown>(path: string): Promise<T>;
  post<T = unknown>(path: string, body?: unknown): Promise<T>;
  delete<T = unknown>(path: string, options?: { body?: unknown }): Promise<T | undefined>;
  upload<T = unknown>(path: string, form: FormData, options?: { onProgress?: (loaded: number, total: number) => void }): Promise<T>;
  streamSSE(
    path: string,
    body: unknown,
    onEvent: (event: StreamEvent) => void,
    onError?: (error: unknown) => void,
    onEnd?: () => void,
  ): StreamHandle;
}

export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface ChatDeps {
  api: ChatApi;
  storage?: KeyValueStorage | null;
  now?: () => number;
  language?: () => 'en' | 'es';
  track?: (name: string, props: Record<string, unknown>) => void;
  /** Live tool steps for the activity feed. */
  pushActivity?: (step: ToolStep, tabId: string) => void;
  /** Called once a save failed even in its slimmest form (storage full). */
  onSaveFailed?: () => void;
  onFeedbackNeeded?: (conversationId: string) => void;
  warn?: (...args: unknown[]) => void;
}

export interface ChatState {
  tabs: ChatTab[];
  activeTabId: string;
  chatMode: ChatMode;
  useSearch: boolean;
  persona: Persona | null;
  conversations: ConversationSummary[];
  conversationsLoading: boolean;
  historyOpen: boolean;
  /** The memory view shows instead of the conversation. */
  memoryOpen: boolean;
  /** What the last forget request asks the memory view to do; a new object per request. */
  memoryRequest: ForgetRequest | null;
  pendingForceAgent: { agent: AgentId; setAt: number } | null;

  activeTab(): ChatTab;
  sendMessage(text: string, displayLabel?: string, llmContent?: string): Promise<void>;
  retryMessage(text: string): Promise<void>;
  addSuggestion(text: string): Promise<void>;
  stopStreaming(): void;
  setChatMode(mode: ChatMode): void;
  setUseSearch(on: boolean): void;
  setPersona(persona: Persona | null): void;
  setPendingForceAgent(agent: AgentId): void;

  newTab(): void;
  newConversation(): void;
  closeTab(id: string): void;
  switchTab(id: string): void;
  addContext(asset: AssetRef): void;
  removeContext(symbol: string): void;
  clearSuggestions(): void;
  attachFiles(files: File[]): Promise<void>;
  removeAttachment(id: string): void;
  clearPendingAttachments(): void;
  loadConversations(): Promise<void>;
  loadConversation(id: string): Promise<void>;
  removeConversation(id: string): Promise<void>;
  toggleHistory(): void;
  openMemory(request?: ForgetRequest): void;
  closeMemory(): void;
  /** Shows the conversation instead of the history list or the memory view. */
  showConversation(): void;

  /** The signed-in user is known: stored tabs of another account are set aside. */
  adoptUser(userId: string | null): void;
  /** Sign-out: drop what belongs to the account and is not kept per device. */
  resetForLogout(): void;
  /** Account deleted: forget the stored tabs too. */
  clearStoredTabs(): void;
  /** Writes the tabs now (also what the debounced save runs). */
  saveNow(): void;
}

export type ChatStoreApi = StoreApi<ChatState> & { dispose(): void };

/** Shows the conversation: neither the history list nor the memory view. */
export const CONVERSATION_VIEW = { historyOpen: false, memoryOpen: false, memoryRequest: null } as const;

export function parseJson(data: string): unknown {
  try {
    return JSON.parse(data);
  } catch {
    return undefined;
  }
}

export function isObject(v: unknown): v is Record<string, unknown> {
  return !!v && typeof v === 'object' && !Array.isArray(v);
}

/** The store's accessors and the dependencies with their defaults filled in. */
export interface ChatKit {
  deps: ChatDeps;
  api: ChatApi;
  set: StoreApi<ChatState>['setState'];
  get: () => ChatState;
  now: () => number;
  storage: KeyValueStorage | null;
  language: () => 'en' | 'es';
  track: (name: string, props: Record<string, unknown>) => void;
  warn: (...args: unknown[]) => void;
  /** Tabs restored from a cut copy: their older messages are only on the service. */
  trimmedTabs: Set<string>;
  tabById(id: string): ChatTab | undefined;
  updateTab(id: string, fn: (t: ChatTab) => ChatTab): void;
  /** The tab with its last message changed. */
  updateLast(t: ChatTab, fn: (m: ChatMessage) => ChatMessage): ChatTab;
}

export function createKit(
  deps: ChatDeps,
  set: StoreApi<ChatState>['setState'],
  get: () => ChatState,
): ChatKit {
  return {
    deps,
    api: deps.api,
    set,
    get,
    now: deps.now ?? Date.now,
    storage: deps.storage === undefined ? (globalThis.localStorage ?? null) : deps.storage,
    language: deps.language ?? (() => 'en' as const),
    track: deps.track ?? (() => {}),
    warn: deps.warn ?? ((...a: unknown[]) => console.warn('[Veko:chat]', ...a)),
    trimmedTabs: new Set(),
    tabById: (id) => get().tabs.find((t) => t.id === id),
    updateTab: (id, fn) => set((s) => ({ tabs: s.tabs.map((t) => (t.id === id ? fn(t) : t)) })),
    updateLast(t, fn) {
      const messages = t.messages.slice();
      messages[messages.length - 1] = fn(messages[messages.length - 1]);
      return { ...t, messages };
    },
  };
}
