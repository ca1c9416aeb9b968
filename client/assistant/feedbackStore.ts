// Thumbs feedback per answer, shown at once and rolled back when the service refuses it.
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { ChatApi } from './chatStore';

export type Rating = 'positive' | 'negative';
export const FEEDBACK_CATEGORIES = [
  'factual_error',
  'outdated_data',
  'incomplete',
  'did_not_follow',
  'wrong_symbol',
  'missing_tools',
  'memory_not_applied',
  'ui_bug',
  'report_content',
  'other',
] as const;
export type FeedbackCategory = (typeof FEEDBACK_CATEGORIES)[number];
export const COMMENT_LIMIT = 1000;

export interface Feedback {
  rating: Rating;
  category?: FeedbackCategory;
  comment?: string;
}

export interface FeedbackState {
  byMessage: Record<string, Feedback>;
  submitFeedback(conversationId: string, messageId: string, rating: Rating, category?: FeedbackCategory, comment?: string): Promise<void>;
  hydrateFromConversation(conversationId: string): Promise<void>;
  reset(): void;
}

export function createFeedbackStore(api: Pick<ChatApi, 'get' | 'post'>): StoreApi<FeedbackState> {
  return createStore<FeedbackState>()((set, get) => ({
    byMessage: {},
    async submitFeedback(conversationId, messageId, rating, category, comment) {
      const previous = get().byMessage[messageId];
      const trimmed = comment?.trim().slice(0, COMMENT_LIMIT);
      const entry: Feedback = { rating, ...(category ? { category } : {}), ...(trimmed ? { comment: trimmed } : {}) };
      set((s) => ({ byMessage: { ...s.byMessage, [messageId]: entry } }));
      try {
        await api.post('/chat/feedback', { conversationId, messageId, ...entry });
      } catch (e) {
        set((s) => {
          const byMessage = { ...s.byMessage };
          if (previous) byMessage[messageId] = previous;
          else delete byMessage[messageId];
          return { byMessage };
        });
        throw e;
      }
    },
    async hydrateFromConversation(conversationId) {
      try {
        const res = await api.get<{ feedback?: unknown }>(`/chat/conversations/${encodeURIComponent(conversationId)}/feedback`);
        const list = Array.isArray(res?.feedback) ? res.feedback : [];
        const merged: Record<string, Feedback> = {};
        for (const f of list) {
          if (!f || typeof f !== 'object') continue;
          const { messageId, rating, category, comment } = f as Record<string, unknown>;
          if (typeof messageId !== 'string' || (rating !== 'positive' && rating !== 'negative')) continue;
          merged[messageId] = {
            rating,
            ...(typeof category === 'string' && (FEEDBACK_CATEGORIES as readonly string[]).includes(category)
              ? { category: category as FeedbackCategory }
              : {}),
            ...(typeof comment === 'string' && comment ? { comment } : {}),
          };
        }
        set((s) => ({ byMessage: { ...s.byMessage, ...merged } }));
      } catch {
        // kept as it was
      }
    },
    reset() {
      set({ byMessage: {} });
    },
  }));
}
