// Generated ids and the empty tab.
import type { ChatTab } from '../types';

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
