// The program's one chat store and feedback store, wired to the API client and the session.
import { api } from '../core/api';
import { track } from '../core/analytics/track';
import { effectiveLanguage } from '../core/i18n/language';
import { reportStorageFull } from '../core/persist/localStore';
import { createChatStore } from './chatStore';
import { createFeedbackStore } from './feedbackStore';
import type { ToolStep } from './types';

type ActivitySink = (step: ToolStep, tabId: string) => void;
let activitySink: ActivitySink | null = null;
/** The activity rail subscribes here to the live tool steps. */
export function setActivitySink(sink: ActivitySink | null): void {
  activitySink = sink;
}

export const feedbackStore = createFeedbackStore(api);

export const chatStore = createChatStore({
  api,
  language: effectiveLanguage,
  track: (name, props) => track(name, props as Record<string, string | number | boolean | undefined>),
  pushActivity: (step, tabId) => activitySink?.(step, tabId),
  onSaveFailed: reportStorageFull,
  onFeedbackNeeded: (id) => void feedbackStore.getState().hydrateFromConversation(id),
});

/** Sends the report of an answer on its own, without the token; failures are ignored. */
export function reportContent(messageId: string): void {
  try {
    void fetch(`${api.baseUrl}/analytics/event`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ event: 'ai_content_reported', metadata: { messageId } }),
    }).catch(() => {});
  } catch {
    // ignored
  }
}
