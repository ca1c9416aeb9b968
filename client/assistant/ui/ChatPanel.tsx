// The chat column: header, tab strip, history list, memory view or conversation, and the drop zone.
import { useEffect, useRef, useState, type DragEvent, type KeyboardEvent } from 'react';
import { useStore } from 'zustand';
import { flags } from '../../core/platform';
import { ASSET_DRAG_TYPE, FOLDER_DRAG_TYPE, readAssetDrag, readFolderDrag } from '../../shared/dnd/dragPayload';
import { LayoutStore } from '../../workspace';
import { checkFile } from '../chatStore';
import { chatStore } from '../instance';
import type { ConversationSummary } from '../types';
import { Composer } from './Composer';
import { useTranslate } from '../../core/i18n/useLanguage';
import { HideIcon, HistoryIcon, MemoryIcon, PlusIcon, TrashIcon } from './icons';
import { inAppDragActive, watchInAppDrags } from './inAppDrag';
import { MemoryView } from './MemoryView';
import { MessageList, SuggestionChips } from './Messages';

export function conversationAge(iso: string | undefined, now = Date.now()): string {
  const t = iso ? Date.parse(iso) : NaN;
  if (Number.isNaN(t)) return '';
  const mins = Math.floor((now - t) / 60000);
  if (mins < 1) return 'Just now';
  if (mins < 60) return `${mins}m ago`;
  const hours = Math.floor(mins / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d ago`;
  return new Date(t).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
}

function TabStrip() {
  const tabs = useStore(chatStore, (s) => s.tabs);
  const activeId = useStore(chatStore, (s) => s.activeTab().id);
  const strip = useRef<HTMLDivElement>(null);
  useEffect(() => {
    strip.current?.querySelector('[aria-selected="true"]')?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [activeId]);
  const onTabKey = (e: KeyboardEvent) => {
    const id = (e.target as HTMLElement).closest<HTMLElement>('[role="tab"]')?.dataset.tabId;
    if (!id) return;
    const at = tabs.findIndex((t) => t.id === id);
    const step = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
    if (e.key === 'Delete') chatStore.getState().closeTab(id);
    else if (e.key === 'Enter' || e.key === ' ') chatStore.getState().switchTab(id);
    else if (step !== 0 && tabs.length > 0) {
      const next = tabs[(at + step + tabs.length) % tabs.length].id;
      chatStore.getState().switchTab(next);
      strip.current?.querySelector<HTMLElement>(`[data-tab-id="${CSS.escape(next)}"]`)?.focus();
    } else return;
    e.preventDefault();
  };
  return (
    <div className="vc-tabs" ref={strip}>
      {/* Each tab is the one focusable control (a button inside it would nest controls): arrows
          move between tabs, Delete closes one; the close mark takes the pointer. */}
      <div className="vc-tabs-scroll" role="tablist" aria-label="Chats" onKeyDown={onTabKey}>
        {tabs.map((t) => (
          <div
            key={t.id}
            role="tab"
            tabIndex={t.id === activeId ? 0 : -1}
            aria-selected={t.id === activeId}
            aria-keyshortcuts="Delete"
            className={`vc-tab${t.id === activeId ? ' vc-tab-active' : ''}`}
            data-testid="chat-tab"
            data-tab-id={t.id}
            onClick={() => chatStore.getState().switchTab(t.id)}
          >
            <span className="vc-tab-title" title={t.title}>
              {t.isStreaming && <span className="vc-pulse" role="img" aria-label="streaming" />}
              {t.title}
            </span>
            <span
              role="button"
              className="vc-chip-x"
              aria-label="Close chat"
              title="Close chat"
              onClick={(e) => {
                e.stopPropagation();
                chatStore.getState().closeTab(t.id);
              }}
            >
              ✕
            </span>
          </div>
        ))}
      </div>
      <button type="button" className="vk-icon-button" title="New chat" aria-label="New chat" onClick={() => chatStore.getState().newTab()} data-testid="new-chat">
        <PlusIcon />
      </button>
    </div>
  );
}

function HistoryList() {
  const conversations = useStore(chatStore, (s) => s.conversations);
  const loading = useStore(chatStore, (s) => s.conversationsLoading);
  const current = useStore(chatStore, (s) => s.activeTab().conversationId);
  const entryTitle = (c: ConversationSummary) => c.title || c.lastMessage?.content || 'New conversation';
  return (
    <div className="vc-history" data-testid="history">
      <div className="vc-history-head">
        <strong>History</strong>
        <button type="button" className="vk-button" onClick={() => chatStore.getState().newTab()}>
          + New Chat
        </button>
      </div>
      {loading && conversations.length === 0 ? (
        <div className="vc-center">
          <div className="vk-spinner" />
        </div>
      ) : conversations.length === 0 ? (
        <div className="vc-center vc-muted">No conversations yet</div>
      ) : (
        <ul className="vc-history-list">
          {conversations.map((c) => (
            <li key={c.id} className={`vc-history-entry${c.id === current ? ' vc-history-current' : ''}`}>
              <button
                type="button"
                className="vc-history-open"
                onClick={() => c.id !== current && void chatStore.getState().loadConversation(c.id)}
              >
                <span className="vc-history-title">{entryTitle(c)}</span>
                <span className="vc-muted vc-small">{conversationAge(c.updatedAt)}</span>
              </button>
              <button
                type="button"
                className="vc-chip-x"
                title="Delete conversation"
                aria-label="Delete conversation"
                onClick={() => void chatStore.getState().removeConversation(c.id)}
              >
                <TrashIcon />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

type DropKind = 'files' | 'asset' | null;

if (typeof document !== 'undefined') watchInAppDrags(document);

/** Files come from outside; assets and folders only from a drag that started in this page. */
function dropKind(types: readonly string[], inApp: boolean): DropKind {
  if (inApp && (types.includes(ASSET_DRAG_TYPE) || types.includes(FOLDER_DRAG_TYPE))) return 'asset';
  if (types.includes('Files')) return 'files';
  return null;
}

function dropKindOf(e: DragEvent): DropKind {
  return dropKind(Array.from(e.dataTransfer?.types ?? []), inAppDragActive());
}

const forgetMemoryRequest = () => chatStore.setState({ memoryRequest: null });

export function ChatPanel() {
  const tab = useStore(chatStore, (s) => s.activeTab());
  const historyOpen = useStore(chatStore, (s) => s.historyOpen);
  const memoryOpen = useStore(chatStore, (s) => s.memoryOpen);
  const memoryRequest = useStore(chatStore, (s) => s.memoryRequest);
  const [composerFocused, setComposerFocused] = useState(false);
  const memoryButton = useRef<HTMLButtonElement>(null);
  const t = useTranslate();
  const [drop, setDrop] = useState<DropKind>(null);
  const depth = useRef(0);
  const modifier = flags.isMac ? '⌘' : 'Ctrl';

  const onDragEnter = (e: DragEvent) => {
    const kind = dropKindOf(e);
    if (!kind) return;
    e.preventDefault();
    depth.current += 1;
    setDrop(kind);
  };
  const onDragLeave = () => {
    depth.current = Math.max(0, depth.current - 1);
    if (depth.current === 0) setDrop(null);
  };
  const onDrop = (e: DragEvent) => {
    const kind = dropKindOf(e);
    depth.current = 0;
    setDrop(null);
    if (!kind) return;
    e.preventDefault();
    const st = chatStore.getState();
    if (kind === 'files') {
      const accepted = Array.from(e.dataTransfer.files).filter((f) => checkFile(f) === null);
      if (accepted.length) void st.attachFiles(accepted);
      return;
    }
    const folder = readFolderDrag(e.dataTransfer);
    if (folder) {
      for (const a of folder.assets) st.addContext(a);
      return;
    }
    const asset = readAssetDrag(e.dataTransfer);
    if (asset) st.addContext(asset);
  };

  return (
    <div
      className="vc-panel"
      data-testid="chat-panel"
      onDragEnter={onDragEnter}
      onDragOver={(e) => dropKindOf(e) && e.preventDefault()}
      onDragLeave={onDragLeave}
      onDrop={onDrop}
    >
      <div className="vc-header">
        <strong>Veko AI</strong>
        <div className="vc-header-actions">
          <button
            type="button"
            className={`vk-icon-button${historyOpen ? ' vc-on' : ''}`}
            title="Conversation history"
            aria-label="Conversation history"
            aria-pressed={historyOpen}
            onClick={() => chatStore.getState().toggleHistory()}
          >
            <HistoryIcon />
          </button>
          <button
            type="button"
            ref={memoryButton}
            className={`vk-icon-button${memoryOpen ? ' vc-on' : ''}`}
            title={t('assistant.memory.open')}
            aria-label={t('assistant.memory.open')}
            aria-pressed={memoryOpen}
            data-testid="open-memory"
            onClick={() => (memoryOpen ? chatStore.getState().closeMemory() : chatStore.getState().openMemory())}
          >
            <MemoryIcon />
          </button>
          <button type="button" className="vk-icon-button" title="Hide chat" aria-label="Hide chat" onClick={() => LayoutStore.getState().toggleChat()}>
            <HideIcon />
          </button>
        </div>
      </div>
      <TabStrip />
      {memoryOpen && !historyOpen ? (
        <MemoryView
          request={memoryRequest}
          onRequestApplied={forgetMemoryRequest}
          onClose={() => {
            chatStore.getState().closeMemory();
            memoryButton.current?.focus();
          }}
        />
      ) : historyOpen ? (
        <HistoryList />
      ) : (
        <>
          <MessageList tab={tab} modifier={modifier} />
          {!tab.isStreaming && tab.suggestions.length > 0 && <SuggestionChips suggestions={tab.suggestions} composerFocused={composerFocused} />}
          <Composer tabId={tab.id} onFocusChange={setComposerFocused} />
        </>
      )}
      {drop && <div className="vc-drop">{drop === 'files' ? 'Drop PDF or image to attach' : 'Drop asset to add context'}</div>}
    </div>
  );
}
