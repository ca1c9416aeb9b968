// Puts the chat column, the shortcuts sheet and the assistant's keys into the main frame.
import { AuthStore, registerSessionReset } from '../core/auth/authStore';
import { onAppEvent, sendAppEvent } from '../core/events/appEvents';
import { registerTexts } from '../core/i18n';
import { flags } from '../core/platform';
import { lazyView } from '../core/ui/LazyView';
import { registerOverlay, registerStartupAction } from '../core/ui/registry';
import { setColumnContent } from '../workspace';
import { LayoutStore } from '../workspace';
import { isPersona } from './commands';
import { chatStore, feedbackStore } from './instance';
import { forgetRequestOf } from './memory';
import { installPalette, paletteControls } from './palette/entry';
import { runAssistantShortcut, ShortcutSheetStore, type ShortcutTargets } from './shortcuts';
import { ShortcutHint, ShortcutSheet } from './ui/ShortcutSheet';
import './ui/assistant.css';
import { assistantTexts } from './texts';
import './activity/register';

registerTexts('assistant', assistantTexts);

const FOCUS_CHAT_DELAY_MS = 30;

function expandChat(): void {
  if (LayoutStore.getState().chatCollapsed) LayoutStore.getState().toggleChat();
}

let palette: ShortcutTargets['palette'] = paletteControls;
/** The command palette hands over its controls when it lands. */
export function setPaletteControls(controls: ShortcutTargets['palette']): void {
  palette = controls;
}

export function installAssistantShortcuts(target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window): () => void {
  const targets: ShortcutTargets = {
    isMac: flags.isMac,
    sheet: {
      isOpen: () => ShortcutSheetStore.getState().open,
      toggle: () => ShortcutSheetStore.getState().toggle(),
      close: () => ShortcutSheetStore.getState().close(),
    },
    get palette() {
      return palette;
    },
    stopStreaming: () => chatStore.getState().stopStreaming(),
    focusSearch: () => sendAppEvent('veko:focus-search'),
    expandChat,
    newChatTab: () => chatStore.getState().newTab(),
    showConversation: () => chatStore.getState().showConversation(),
    focusChat: (newTab) => setTimeout(() => sendAppEvent('veko:focus-chat', { newTab }), FOCUS_CHAT_DELAY_MS),
  };
  const onKey = (e: KeyboardEvent) => {
    if (runAssistantShortcut(e, targets)) e.preventDefault();
  };
  target.addEventListener('keydown', onKey);
  return () => target.removeEventListener('keydown', onKey);
}

function installChatEvents(): () => void {
  const offPersona = onAppEvent('veko:set-chat-persona', (p) => {
    const persona = (p as { persona?: unknown } | undefined)?.persona;
    if (persona === undefined || persona === null) chatStore.getState().setPersona(null);
    else if (isPersona(persona)) chatStore.getState().setPersona(persona);
  });
  // "/forget" asks the memory view to confirm forgetting everything or one symbol's facts.
  const offForget = onAppEvent('veko:memory-forget', (detail) => {
    const request = forgetRequestOf(detail);
    if (!request) return;
    expandChat();
    chatStore.getState().openMemory(request);
  });
  const offReset = registerSessionReset((reason) => {
    chatStore.getState().resetForLogout();
    feedbackStore.getState().reset();
    // The open tabs would otherwise be saved again under the deleted account.
    if (reason === 'account-deleted') chatStore.getState().clearStoredTabs();
  });
  const adopt = () => {
    const user = AuthStore.getState().user;
    if (user?.id) chatStore.getState().adoptUser(String(user.id));
  };
  adopt();
  const offAuth = AuthStore.subscribe((s, prev) => {
    if (s.user?.id !== prev.user?.id) adopt();
  });
  return () => {
    offPersona();
    offForget();
    offReset();
    offAuth();
  };
}

// The chat column's code (renderer, composer, memory) loads when the column first shows, so the
// sign-in screens do not wait for it.
setColumnContent('chat', lazyView('assistant.loading', () => import('./ui/ChatPanel').then((m) => ({ default: m.ChatPanel }))));
registerOverlay('shortcut-sheet', ShortcutSheet, 60);
registerOverlay('shortcut-hint', ShortcutHint, 61);
installPalette();
registerStartupAction(8, installChatEvents);
registerStartupAction(9, () => installAssistantShortcuts());
