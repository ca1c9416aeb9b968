// Conversations with the analyst: tabs, turns and their streamed answers, history,
// attachments and persistence of the tabs.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { isPersona, PERSONA_LINES } from './commands';
import type { ForgetRequest } from './memory';
import type {
  AgentId,
  AssetRef,
  Attachment,
  ChatMessage,
  ChatMode,
  ChatTab,
  ConversationSummary,
  Persona,
  SourceItem,
  StreamHandle,
  ToolStep,
} from './types';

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

type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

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

export const CHAT_TABS_KEY = 'veko:chatTabs';
export const CHAT_ACTIVE_TAB_KEY = 'veko:chatActiveTab';
/** Which user the stored tabs belong to, so another account never sees them. */
export const CHAT_TABS_OWNER_KEY = 'veko:chatTabs-owner-v1';

export const SAVE_DELAY_MS = 500;
export const FORCE_AGENT_TTL_MS = 5000;
export const MAX_ATTACHMENT_BYTES = 20 * 1024 * 1024;
export const ACCEPTED_MIME_TYPES = [
  'application/pdf',
  'image/png',
  'image/jpeg',
  'image/jpg',
  'image/webp',
  'image/avif',
] as const;
export const ACCEPT_ATTRIBUTE = '.pdf,.png,.jpg,.jpeg,.webp,.avif';
export const CONTEXT_LIMIT = 10;
const POLL_FIRST_MS = 1000;
const POLL_STEP_MS = 1000;
const POLL_MAX_MS = 5000;
const POLL_GIVE_UP_MS = 90000;

export const UNSUPPORTED_FILE_TEXT = 'Unsupported file type. Use PDF, PNG, JPG, WEBP, or AVIF.';
export const tooLargeText = (mb = 20) => `File too large. Max ${mb} MB.`;
export const PROCESSING_TIMEOUT_TEXT = 'Document is taking too long to process. Try again later.';

let messageCounter = 0;
let tabCounter = 0;
export function newMessageId(now = Date.now()): string {
  messageCounter += 1;
  return `msg-${now}-${messageCounter}`;
}
export function newTabId(now = Date.now()): string {
  tabCounter += 1;
  return `tab-${now}-${tabCounter}`;
}
function tempAttachmentId(): string {
  let s = '';
  for (let i = 0; i < 8; i++) s += Math.floor(Math.random() * 36).toString(36);
  return `tmp_${s}`;
}
/** An attachment whose upload has not answered yet. */
export function isTemporaryId(id: string): boolean {
  return id.startsWith('tmp_');
}

/** Returns the text of a failed file check, or null when the file is accepted. */
export function checkFile(file: { type: string; size: number }): string | null {
  if (!(ACCEPTED_MIME_TYPES as readonly string[]).includes(file.type)) return UNSUPPORTED_FILE_TEXT;
  if (file.size > MAX_ATTACHMENT_BYTES) return tooLargeText();
  return null;
}

export function freshTab(now: number): ChatTab {
  return {
    id: newTabId(now),
    conversationId: null,
    title: 'New Chat',
    messages: [],
    isStreaming: false,
    abortController: null,
    suggestions: [],
    streamStartedAt: 0,
    lastEventAt: 0,
    currentContext: [],
    pendingAttachments: [],
  };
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

// ---------- persistence ----------

type StoredMessage = Pick<
  ChatMessage,
  'id' | 'role' | 'content' | 'timestamp' | 'chartData' | 'metadata' | 'toolSteps' | 'context' | 'displayLabel' | 'sources'
>;
interface StoredTab {
  id: string;
  conversationId: string | null;
  title: string;
  messages: StoredMessage[];
  currentContext: AssetRef[];
  suggestions: string[];
  /** Older messages were left out to fit the storage; the service still has them. */
  trimmed?: boolean;
}

function storedMessage(m: ChatMessage): StoredMessage {
  return {
    id: m.id,
    role: m.role,
    content: m.content,
    timestamp: m.timestamp,
    chartData: m.chartData,
    metadata: m.metadata,
    toolSteps: m.toolSteps,
    context: m.context,
    displayLabel: m.displayLabel,
    sources: m.sources,
  };
}

export function serializeTabs(tabs: ChatTab[], trimmed: ReadonlySet<string> = new Set()): StoredTab[] {
  return tabs.map((t) => ({
    id: t.id,
    conversationId: t.conversationId,
    title: t.title,
    messages: t.messages.filter((m) => m.content !== '' || (m.toolSteps?.length ?? 0) > 0).map(storedMessage),
    currentContext: t.currentContext,
    suggestions: t.suggestions,
    ...(trimmed.has(t.id) ? { trimmed: true } : {}),
  }));
}

const KEEP_RECENT_MESSAGES = 20;
const KEEP_RICH_MESSAGES = 4;

/** Ever slimmer forms of the stored tabs, tried in turn when storage is full. */
export function slimmerForms(stored: StoredTab[], activeId: string): StoredTab[][] {
  const noPreviews = stored.map((t) => ({
    ...t,
    messages: t.messages.map((m) =>
      m.toolSteps ? { ...m, toolSteps: m.toolSteps.map(({ output_preview: _drop, ...rest }) => rest) } : m,
    ),
  }));
  const lean = noPreviews.map((t) => {
    const richFrom = t.messages.length - KEEP_RICH_MESSAGES;
    return {
      ...t,
      messages: t.messages.map((m, i) => (i < richFrom ? { ...m, chartData: undefined, metadata: undefined } : m)),
    };
  });
  const forms = [noPreviews, lean];
  // Then drop the oldest tabs, never the active one.
  let tabs = lean;
  while (tabs.length > 1) {
    const idx = tabs.findIndex((t) => t.id !== activeId);
    if (idx < 0) break;
    tabs = tabs.filter((_, i) => i !== idx);
    forms.push(tabs);
  }
  // Last, cut long conversations to their latest messages and mark them, so opening
  // them again fetches the rest. A tab without a conversation could not, so it keeps all.
  const cut = tabs.map((t) =>
    t.conversationId && t.messages.length > KEEP_RECENT_MESSAGES
      ? { ...t, messages: t.messages.slice(-KEEP_RECENT_MESSAGES), trimmed: true }
      : t,
  );
  if (cut.some((t, i) => t !== tabs[i])) forms.push(cut);
  return forms;
}

function isQuotaError(e: unknown): boolean {
  if (!e || typeof e !== 'object') return false;
  const { name, code } = e as { name?: unknown; code?: unknown };
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || code === 22 || code === 1014;
}

function asString(v: unknown): string | undefined {
  return typeof v === 'string' ? v : undefined;
}

function restoreMessage(raw: unknown): ChatMessage | null {
  if (!raw || typeof raw !== 'object') return null;
  const m = raw as Record<string, unknown>;
  if (typeof m.id !== 'string' || (m.role !== 'user' && m.role !== 'assistant')) return null;
  const msg: ChatMessage = {
    id: m.id,
    role: m.role,
    content: typeof m.content === 'string' ? m.content : '',
    timestamp: typeof m.timestamp === 'number' ? m.timestamp : 0,
    isStreaming: false,
  };
  if (m.role === 'assistant') msg.toolSteps = Array.isArray(m.toolSteps) ? (m.toolSteps as ToolStep[]) : [];
  if (m.chartData !== undefined && m.chartData !== null) msg.chartData = m.chartData;
  if (m.metadata && typeof m.metadata === 'object') msg.metadata = m.metadata as Record<string, unknown>;
  if (Array.isArray(m.context)) msg.context = m.context as AssetRef[];
  const label = asString(m.displayLabel);
  if (label) msg.displayLabel = label;
  if (Array.isArray(m.sources)) msg.sources = m.sources as SourceItem[];
  return msg;
}

export function restoreTabs(
  raw: string | null,
  activeRaw: string | null,
  now: number,
): { tabs: ChatTab[]; activeTabId: string; trimmed: Set<string> } {
  let list: unknown;
  try {
    list = raw ? JSON.parse(raw) : null;
  } catch {
    list = null;
  }
  const tabs: ChatTab[] = [];
  const trimmed = new Set<string>();
  if (Array.isArray(list)) {
    for (const item of list) {
      if (!item || typeof item !== 'object') continue;
      const t = item as Record<string, unknown>;
      if (typeof t.id !== 'string') continue;
      tabs.push({
        ...freshTab(now),
        id: t.id,
        conversationId: typeof t.conversationId === 'string' ? t.conversationId : null,
        title: typeof t.title === 'string' && t.title ? t.title : 'New Chat',
        messages: Array.isArray(t.messages) ? t.messages.map(restoreMessage).filter((m): m is ChatMessage => m !== null) : [],
        currentContext: Array.isArray(t.currentContext) ? (t.currentContext as AssetRef[]) : [],
        suggestions: Array.isArray(t.suggestions) ? t.suggestions.filter((s): s is string => typeof s === 'string') : [],
      });
      if (t.trimmed === true && typeof t.conversationId === 'string') trimmed.add(t.id);
    }
  }
  if (!tabs.length) tabs.push(freshTab(now));
  const activeTabId = tabs.some((t) => t.id === activeRaw) ? (activeRaw as string) : tabs[0].id;
  return { tabs, activeTabId, trimmed };
}

// ---------- the turn ----------

function parseJson(data: string): unknown {
  try {
    return JSON.parse(data);
  } catch {
    return undefined;
  }
}

function isObject(v: unknown): v is Record<string, unknown> {
  return !!v && typeof v === 'object' && !Array.isArray(v);
}

export function mergeToolStep(steps: ToolStep[], step: ToolStep): { steps: ToolStep[]; merged: ToolStep } {
  const key = step.displayName ?? step.tool;
  const idx = steps.findIndex((s) => (s.displayName ?? s.tool) === key);
  if (idx < 0) return { steps: [...steps, step], merged: step };
  const old = steps[idx];
  const merged: ToolStep = {
    ...old,
    ...step,
    args: step.args ?? old.args,
    output_preview: step.output_preview ?? old.output_preview,
  };
  if (merged.output_preview === undefined) delete merged.output_preview;
  if (merged.args === undefined) delete merged.args;
  const next = steps.slice();
  next[idx] = merged;
  return { steps: next, merged };
}

export function contextLine(assets: AssetRef[]): string {
  if (assets.length === 1) return `[Context: ${assets[0].symbol} (${assets[0].type})]`;
  return `[Compare assets: ${assets.map((a) => `${a.symbol} (${a.type})`).join(' and ')}]`;
}

export function prepareHistory(
  previous: ChatMessage[],
  user: ChatMessage,
  context: AssetRef[],
  persona: Persona | null,
): Array<{ role: 'user' | 'assistant'; content: string }> {
  const history = [...previous, user]
    .map((m) => ({ role: m.role, content: m.role === 'user' && m.llmContent ? m.llmContent : m.content }))
    .filter((m) => m.content !== '');
  const last = history[history.length - 1];
  if (last && last.role === 'user') {
    if (context.length) last.content = `${contextLine(context)}\n\n${last.content}`;
    if (persona) last.content = `${last.content}\n\n${PERSONA_LINES[persona]}`;
  }
  return history;
}

function errorMessage(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === 'string') return e;
  return String(e);
}

/** Shows the conversation: neither the history list nor the memory view. */
const CONVERSATION_VIEW = { historyOpen: false, memoryOpen: false, memoryRequest: null } as const;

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

export function createChatStore(deps: ChatDeps): ChatStoreApi {
  const now = deps.now ?? Date.now;
  const storage = deps.storage === undefined ? (globalThis.localStorage ?? null) : deps.storage;
  const language = deps.language ?? (() => 'en' as const);
  const track = deps.track ?? (() => {});
  const warn = deps.warn ?? ((...a: unknown[]) => console.warn('[Veko:chat]', ...a));

  function read(key: string): string | null {
    try {
      return storage?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }

  const restored = restoreTabs(read(CHAT_TABS_KEY), read(CHAT_ACTIVE_TAB_KEY), now());
  let currentUser: string | null = null;
  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let quotaLogged = false;
  const openingConversations = new Set<string>();
  /** Tabs restored from a cut copy: their older messages are only on the service. */
  const trimmedTabs = restored.trimmed;

  const store = createStore<ChatState>()((set, get) => {
    const tabById = (id: string) => get().tabs.find((t) => t.id === id);
    const updateTab = (id: string, fn: (t: ChatTab) => ChatTab) =>
      set((s) => ({ tabs: s.tabs.map((t) => (t.id === id ? fn(t) : t)) }));
    const updateLast = (t: ChatTab, fn: (m: ChatMessage) => ChatMessage): ChatTab => {
      const messages = t.messages.slice();
      messages[messages.length - 1] = fn(messages[messages.length - 1]);
      return { ...t, messages };
    };

    function stopTab(id: string): void {
      const tab = tabById(id);
      if (!tab) return;
      tab.abortController?.abort();
      const last = tab.messages[tab.messages.length - 1];
      updateTab(id, (t) => {
        const next = last && last.role === 'assistant' && last.isStreaming ? updateLast(t, (m) => ({ ...m, isStreaming: false })) : t;
        return { ...next, isStreaming: false, abortController: null };
      });
    }

    function openTab(tab: ChatTab): void {
      const active = get().activeTab();
      if (active.isStreaming) stopTab(active.id);
      set((s) => ({ tabs: [...s.tabs, tab], activeTabId: tab.id, ...CONVERSATION_VIEW }));
    }

    function startTurn(tabId: string, assistantId: string, path: string, body: unknown): void {
      let lastId = assistantId;
      // Events reach only this turn's answer, whichever tab is active meanwhile.
      const target = (): ChatTab | null => {
        const tab = tabById(tabId);
        const last = tab?.messages[tab.messages.length - 1];
        return tab && last && last.role === 'assistant' && last.id === lastId ? tab : null;
      };
      const apply = (fn: (t: ChatTab, last: ChatMessage) => ChatTab) => {
        if (!target()) return;
        updateTab(tabId, (t) => ({ ...fn(t, t.messages[t.messages.length - 1]), lastEventAt: now() }));
      };
      const onEvent = (ev: StreamEvent) => {
        switch (ev.type) {
          case 'text':
            if (ev.data) apply((t) => updateLast(t, (m) => ({ ...m, content: m.content + ev.data })));
            return;
          case 'tool_step': {
            const step = parseJson(ev.data);
            if (!isObject(step)) return;
            let pushed: ToolStep | null = null;
            apply((t) =>
              updateLast(t, (m) => {
                const { steps, merged } = mergeToolStep(m.toolSteps ?? [], step as ToolStep);
                if (merged.tool && !merged.synthetic) pushed = merged;
                return { ...m, toolSteps: steps };
              }),
            );
            if (pushed) deps.pushActivity?.(pushed, tabId);
            return;
          }
          case 'metadata':
          case 'chart_data': {
            const value = parseJson(ev.data);
            if (!isObject(value)) return;
            const field = ev.type === 'metadata' ? 'metadata' : 'chartData';
            apply((t) => updateLast(t, (m) => ({ ...m, [field]: value })));
            return;
          }
          case 'sources': {
            const value = parseJson(ev.data);
            const items = isObject(value) && Array.isArray(value.items) ? value.items : [];
            const fresh = items
              .filter((i): i is Record<string, unknown> => isObject(i) && typeof i.url === 'string')
              .map((i) => (typeof i.title === 'string' ? { url: i.url as string, title: i.title } : { url: i.url as string }));
            apply((t) => {
              if (!fresh.length) return t;
              return updateLast(t, (m) => {
                const seen = new Set((m.sources ?? []).map((s) => s.url));
                const added = fresh.filter((s) => !seen.has(s.url) && (seen.add(s.url), true));
                return added.length ? { ...m, sources: [...(m.sources ?? []), ...added] } : m;
              });
            });
            return;
          }
          case 'suggestions': {
            const value = parseJson(ev.data);
            if (!isObject(value)) return apply((t) => t);
            const list = Array.isArray(value.items) ? value.items.filter((s): s is string => typeof s === 'string') : [];
            apply((t) => {
              const next = list.length ? updateLast(t, (m) => ({ ...m, suggestions: list })) : t;
              return { ...next, suggestions: list };
            });
            return;
          }
          case 'done': {
            // The service ends a turn twice (its JSON "done", then the [DONE] sentinel);
            // only the first one, while the tab still streams, counts.
            if (!target()?.isStreaming) return;
            const value = parseJson(ev.data);
            const payload = isObject(value) ? value : {};
            const suggestions = Array.isArray(payload.suggestions)
              ? payload.suggestions.filter((s): s is string => typeof s === 'string')
              : undefined;
            const messageId = typeof payload.messageId === 'string' && payload.messageId ? payload.messageId : undefined;
            const conversationId = typeof payload.conversationId === 'string' && payload.conversationId ? payload.conversationId : undefined;
            apply((t) => {
              const next = updateLast(t, (m) => ({
                ...m,
                isStreaming: false,
                ...(messageId ? { id: messageId } : {}),
                ...(suggestions ? { suggestions } : {}),
              }));
              return {
                ...next,
                isStreaming: false,
                abortController: null,
                suggestions: suggestions ?? t.suggestions,
                // Creating the conversation failed but the service made one for the turn.
                conversationId: t.conversationId ?? conversationId ?? null,
              };
            });
            if (messageId) lastId = messageId;
            void get().loadConversations();
            return;
          }
          default:
            return; // "disclaimer" and anything unknown
        }
      };
      const onError = (e: unknown) => {
        if (!target()) return;
        updateTab(tabId, (t) => ({
          ...updateLast(t, (m) => ({ ...m, content: m.content || `Error: ${errorMessage(e)}`, isStreaming: false })),
          isStreaming: false,
          abortController: null,
        }));
      };
      const onEnd = () => {
        const tab = target();
        if (!tab || !tab.isStreaming) return;
        updateTab(tabId, (t) => ({
          ...updateLast(t, (m) => ({ ...m, isStreaming: false })),
          isStreaming: false,
          abortController: null,
        }));
      };
      const handle = deps.api.streamSSE(path, body, onEvent, onError, onEnd);
      // The stream may already have failed (offline) before the handle is stored.
      if (tabById(tabId)?.isStreaming && target()) updateTab(tabId, (t) => ({ ...t, abortController: handle }));
    }

    async function uploadOne(tabId: string, tempId: string, file: File): Promise<void> {
      let currentId = tempId;
      const patch = (fn: (a: Attachment) => Attachment) => {
        if (!tabById(tabId)) return;
        updateTab(tabId, (t) => ({
          ...t,
          pendingAttachments: t.pendingAttachments.map((a) => (a.id === currentId ? fn(a) : a)),
        }));
      };
      const stillStaged = () => !!tabById(tabId)?.pendingAttachments.some((a) => a.id === currentId);
      const replace = (record: Attachment) => {
        patch(() => ({ ...record }));
        currentId = record.id;
      };
      try {
        const problem = checkFile(file);
        if (problem) throw new Error(problem);
        const form = new FormData();
        form.append('file', file);
        form.append('platform', 'veko');
        const conversationId = tabById(tabId)?.conversationId;
        if (conversationId) form.append('conversationId', conversationId);
        const record = await deps.api.upload<Attachment>('/attachments/upload', form, {
          onProgress: (loaded, total) => patch((a) => ({ ...a, uploadProgress: total > 0 ? loaded / total : 0 })),
        });
        if (!isObject(record) || typeof record.id !== 'string') throw new Error('Upload failed');
        if (!stillStaged()) return;
        replace(record);
        let status = record.status;
        const began = now();
        let wait = POLL_FIRST_MS;
        while (status !== 'READY' && status !== 'FAILED') {
          if (now() - began >= POLL_GIVE_UP_MS) throw new Error(PROCESSING_TIMEOUT_TEXT);
          await new Promise((r) => setTimeout(r, wait));
          wait = Math.min(wait + POLL_STEP_MS, POLL_MAX_MS);
          if (!stillStaged()) return;
          if (now() - began >= POLL_GIVE_UP_MS) throw new Error(PROCESSING_TIMEOUT_TEXT);
          const next = await deps.api.get<Attachment>(`/attachments/${encodeURIComponent(currentId)}`);
          if (!stillStaged()) return;
          if (isObject(next) && next.id === currentId) {
            replace(next);
            status = next.status;
          }
        }
      } catch (e) {
        const message = e instanceof Error && e.message ? e.message : 'Upload failed';
        patch((a) => ({ ...a, status: 'FAILED', errorMessage: message }));
      }
    }

    return {
      tabs: restored.tabs,
      activeTabId: restored.activeTabId,
      chatMode: 'deep',
      useSearch: false,
      persona: null,
      conversations: [],
      conversationsLoading: false,
      historyOpen: false,
      memoryOpen: false,
      memoryRequest: null,
      pendingForceAgent: null,

      activeTab() {
        const s = get();
        return s.tabs.find((t) => t.id === s.activeTabId) ?? s.tabs[0];
      },

      async sendMessage(text, displayLabel, llmContent) {
        const tab = get().activeTab();
        const trimmed = text.trim();
        if (tab.isStreaming || !trimmed || tab.pendingAttachments.some((a) => a.status === 'PROCESSING')) return;
        const tabId = tab.id;
        const t0 = now();
        const ready = tab.pendingAttachments.filter((a) => a.status === 'READY');
        const user: ChatMessage = { id: newMessageId(t0), role: 'user', content: trimmed, timestamp: t0 };
        if (tab.currentContext.length) user.context = tab.currentContext.slice();
        if (displayLabel) user.displayLabel = displayLabel;
        if (llmContent !== undefined && llmContent.trim() !== trimmed) user.llmContent = llmContent;
        if (ready.length)
          user.attachments = ready.map((a) => ({ id: a.id, filename: a.filename, pageCount: a.pageCount, mimeType: a.mimeType }));
        const assistant: ChatMessage = {
          id: newMessageId(t0),
          role: 'assistant',
          content: '',
          timestamp: t0,
          toolSteps: [],
          isStreaming: true,
        };
        const firstTurn = tab.messages.length === 0;
        const { chatMode, persona, useSearch } = get();
        const context = tab.currentContext;
        if (firstTurn) {
          const base = displayLabel || trimmed;
          const title = base.length > 40 ? `${base.slice(0, 40)}...` : base;
          updateTab(tabId, (t) => ({ ...t, title }));
          track('first_query', { ...(context[0] ? { symbol: context[0].symbol } : {}), mode: chatMode });
        }
        track('use_ai_analysis', {
          mode: chatMode,
          ...(context.length ? { asset_type: context[0].type, symbol_count: context.length } : {}),
        });
        // Busy at once and the forced agent taken now, so a second send while the
        // conversation is being created can neither pass the guard nor take the agent.
        updateTab(tabId, (t) => ({
          ...t,
          messages: [...t.messages, user, assistant],
          isStreaming: true,
          suggestions: [],
          streamStartedAt: t0,
          lastEventAt: t0,
          pendingAttachments: [],
        }));
        const slot = get().pendingForceAgent;
        const forceAgent = slot && t0 - slot.setAt < FORCE_AGENT_TTL_MS ? slot.agent : undefined;
        if (slot) set({ pendingForceAgent: null });
        const messages = prepareHistory(tab.messages, user, context, persona);

        let conversationId = tab.conversationId;
        if (!conversationId) {
          try {
            const created = await deps.api.post<{ id?: unknown }>('/conversations', {});
            if (created && typeof created.id === 'string' && created.id) {
              conversationId = created.id;
              const id = created.id;
              updateTab(tabId, (t) => ({ ...t, conversationId: id }));
            }
          } catch {
            // the turn goes on without a conversation
          }
          // Stopped, closed or replaced while waiting: do not start the stream.
          const now_ = tabById(tabId);
          const last = now_?.messages[now_.messages.length - 1];
          if (!now_ || !now_.isStreaming || !last || last.id !== assistant.id) return;
        }

        const locale = language();
        if (useSearch) {
          const lastUser = [...messages].reverse().find((m) => m.role === 'user');
          // The research turn joins the tab's conversation rather than starting one of its own.
          const body = { query: lastUser?.content ?? '', locale, ...(conversationId ? { conversationId } : {}) };
          startTurn(tabId, assistant.id, '/chat/deep-research', body);
          return;
        }
        const body: Record<string, unknown> = {
          messages,
          ...(conversationId ? { conversationId } : {}),
          useTools: true,
          useRAG: true,
          mode: chatMode,
          ...(forceAgent ? { forceAgent } : {}),
          ...(persona ? { persona } : {}),
          ...(ready.length ? { attachmentIds: ready.map((a) => a.id) } : {}),
          platform: 'veko',
          locale,
        };
        startTurn(tabId, assistant.id, '/chat/stream', body);
      },

      async retryMessage(text) {
        const tab = get().activeTab();
        if (tab.isStreaming) return;
        const messages = tab.messages.slice();
        if (messages[messages.length - 1]?.role === 'assistant') messages.pop();
        if (messages[messages.length - 1]?.role === 'user') messages.pop();
        updateTab(tab.id, (t) => ({ ...t, messages }));
        await get().sendMessage(text);
      },

      async addSuggestion(text) {
        await get().sendMessage(text);
      },

      stopStreaming() {
        stopTab(get().activeTab().id);
      },

      setChatMode(mode) {
        set({ chatMode: mode });
      },
      setUseSearch(on) {
        set({ useSearch: on });
      },
      setPersona(persona) {
        set({ persona: isPersona(persona) ? persona : null });
      },
      setPendingForceAgent(agent) {
        set({ pendingForceAgent: { agent, setAt: now() } });
      },

      newTab() {
        openTab(freshTab(now()));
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

      async attachFiles(files) {
        const tabId = get().activeTab().id;
        const t0 = now();
        const staged = files.map((file) => ({
          file,
          record: {
            id: tempAttachmentId(),
            filename: file.name,
            mimeType: file.type,
            sizeBytes: file.size,
            status: 'PROCESSING' as const,
            pageCount: null,
            errorMessage: null,
            createdAt: new Date(t0).toISOString(),
            expiresAt: new Date(t0 + 720 * 3600 * 1000).toISOString(),
            uploadProgress: 0,
          },
        }));
        updateTab(tabId, (t) => ({ ...t, pendingAttachments: [...t.pendingAttachments, ...staged.map((s) => s.record)] }));
        await Promise.all(staged.map((s) => uploadOne(tabId, s.record.id, s.file)));
      },
      removeAttachment(id) {
        updateTab(get().activeTab().id, (t) => ({ ...t, pendingAttachments: t.pendingAttachments.filter((a) => a.id !== id) }));
        if (!isTemporaryId(id)) deps.api.delete(`/attachments/${encodeURIComponent(id)}`).catch(() => {});
      },
      clearPendingAttachments() {
        updateTab(get().activeTab().id, (t) => ({ ...t, pendingAttachments: [] }));
      },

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
          openTab({ ...freshTab(now()), conversationId: id, title, messages });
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

      resetForLogout() {
        set({ conversations: [], conversationsLoading: false, pendingForceAgent: null, ...CONVERSATION_VIEW });
      },

      clearStoredTabs() {
        for (const t of get().tabs) t.abortController?.abort();
        try {
          storage?.removeItem(CHAT_TABS_KEY);
          storage?.removeItem(CHAT_ACTIVE_TAB_KEY);
          storage?.removeItem(CHAT_TABS_OWNER_KEY);
        } catch {
          // nothing to keep
        }
        const tab = freshTab(now());
        set({ tabs: [tab], activeTabId: tab.id, conversations: [], ...CONVERSATION_VIEW });
        if (saveTimer) clearTimeout(saveTimer);
        saveTimer = null;
      },

      saveNow() {
        if (!storage) return;
        const s = get();
        if (s.tabs.some((t) => t.isStreaming)) return;
        const stored = serializeTabs(s.tabs, trimmedTabs);
        const write = (tabs: StoredTab[]) => {
          storage.setItem(CHAT_TABS_KEY, JSON.stringify(tabs));
          storage.setItem(CHAT_ACTIVE_TAB_KEY, s.activeTabId);
          if (currentUser) storage.setItem(CHAT_TABS_OWNER_KEY, currentUser);
        };
        try {
          write(stored);
          return;
        } catch (e) {
          if (!isQuotaError(e)) return;
        }
        if (!quotaLogged) {
          quotaLogged = true;
          warn('local storage is full; saving a trimmed copy of the chat tabs');
        }
        for (const form of slimmerForms(stored, s.activeTabId)) {
          try {
            write(form);
            return;
          } catch (e) {
            if (!isQuotaError(e)) return;
          }
        }
        deps.onSaveFailed?.();
      },
    };
  });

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

  return Object.assign(store, {
    dispose() {
      unsubscribe();
      if (saveTimer) clearTimeout(saveTimer);
    },
  });
}
