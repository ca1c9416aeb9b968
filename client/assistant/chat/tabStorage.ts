// The stored form of the chat tabs: what is written, ever slimmer copies for a full storage,
// and the tabs rebuilt from what was read.
import type { AssetRef, ChatMessage, ChatTab, SourceItem, ToolStep } from '../types';
import { freshTab } from './ids';

type StoredMessage = Pick<
  ChatMessage,
  'id' | 'role' | 'content' | 'timestamp' | 'chartData' | 'metadata' | 'toolSteps' | 'context' | 'displayLabel' | 'sources'
>;
export interface StoredTab {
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
