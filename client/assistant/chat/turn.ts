// The turn slice: one question and its streamed answer, applied to the tab that asked,
// whichever tab is shown meanwhile; and the store-wide chat settings.
import { isPersona, PERSONA_LINES } from '../commands';
import type { AssetRef, ChatMessage, ChatTab, Persona, ToolStep } from '../types';
import { newMessageId } from './ids';
import { isObject, parseJson, type ChatKit, type ChatState, type StreamEvent } from './kit';
import { stopTab } from './tabs';

export const FORCE_AGENT_TTL_MS = 5000;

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


export type TurnSlice = Pick<
  ChatState,
  | 'chatMode'
  | 'useSearch'
  | 'persona'
  | 'pendingForceAgent'
  | 'sendMessage'
  | 'retryMessage'
  | 'addSuggestion'
  | 'stopStreaming'
  | 'setChatMode'
  | 'setUseSearch'
  | 'setPersona'
  | 'setPendingForceAgent'
>;

export function createTurnSlice(kit: ChatKit): TurnSlice {
  const { deps, set, get, now, language, track, tabById, updateTab, updateLast } = kit;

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

  return {
    chatMode: 'deep',
    useSearch: false,
    persona: null,
    pendingForceAgent: null,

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
      stopTab(kit, get().activeTab().id);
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
  };
}
