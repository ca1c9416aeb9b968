import { describe, expect, it, vi } from 'vitest';
import { createFeedbackStore } from './feedbackStore';
import { forgetMatching, partialDeleteText, replaceAllFacts } from './memory';

describe('feedback', () => {
  it('shows the rating at once and restores the earlier one when sending fails', async () => {
    const post = vi.fn().mockResolvedValueOnce({}).mockRejectedValue(new Error('POST /chat/feedback: 500'));
    const store = createFeedbackStore({ get: vi.fn(), post });
    await store.getState().submitFeedback('c1', 'm1', 'positive', undefined, '  nice  ');
    expect(post).toHaveBeenCalledWith('/chat/feedback', { conversationId: 'c1', messageId: 'm1', rating: 'positive', comment: 'nice' });
    const pending = store.getState().submitFeedback('c1', 'm1', 'negative', 'factual_error');
    expect(store.getState().byMessage.m1.rating).toBe('negative');
    await expect(pending).rejects.toThrow('500');
    expect(store.getState().byMessage.m1).toEqual({ rating: 'positive', comment: 'nice' });
    await expect(store.getState().submitFeedback('c1', 'm2', 'negative')).rejects.toBeTruthy();
    expect(store.getState().byMessage.m2).toBeUndefined();
  });

  it('merges the feedback of a conversation, skipping malformed entries', async () => {
    const get = vi.fn().mockResolvedValue({
      feedback: [{ messageId: 'a', rating: 'negative', category: 'ui_bug' }, { messageId: 'b', rating: 'meh' }, null],
    });
    const store = createFeedbackStore({ get, post: vi.fn() });
    await store.getState().hydrateFromConversation('c/1');
    expect(get).toHaveBeenCalledWith('/chat/conversations/c%2F1/feedback');
    expect(store.getState().byMessage).toEqual({ a: { rating: 'negative', category: 'ui_bug' } });
    store.getState().reset();
    expect(store.getState().byMessage).toEqual({});
  });
});

describe('memory facts', () => {
  it('sends one bulk request per type of a category and adds up the counts', async () => {
    const del = vi.fn().mockResolvedValueOnce({ deleted: 2, attempted: 2 }).mockResolvedValueOnce({ deleted: 0, attempted: 1 }).mockResolvedValue({ deleted: 1, attempted: 1 });
    const api = { get: vi.fn(), post: vi.fn(), delete: del };
    const r = await forgetMatching(api, 'insights', 'nvda');
    expect(del.mock.calls.map((c) => c[1].body)).toEqual([
      { type: 'opinion', symbol: 'NVDA' },
      { type: 'decision', symbol: 'NVDA' },
      { type: 'context', symbol: 'NVDA' },
    ]);
    expect(partialDeleteText(r)).toBe('Deleted 3 of 4 matching facts. Some upstream failures occurred — try again to retry.');
    await expect(forgetMatching(api, null, ' ')).rejects.toThrow('No filter active');
  });

  it('replacing falls back to clear-then-add when the service has no replace', async () => {
    const post = vi.fn().mockRejectedValueOnce(new Error('POST /memory/facts/replace: 404')).mockResolvedValue({ injected: 1 });
    const del = vi.fn().mockRejectedValue(new Error('DELETE /memory/facts: 500'));
    const log = vi.fn();
    const facts = [{ id: 'f', type: 'goal', content: 'retire', symbols: [] }];
    await expect(replaceAllFacts({ get: vi.fn(), post, delete: del }, facts, log)).resolves.toEqual({ injected: 1 });
    expect(post).toHaveBeenLastCalledWith('/memory/facts', { facts });
    expect(log).toHaveBeenCalledTimes(1);
    const other = vi.fn().mockRejectedValue(new Error('POST /memory/facts/replace: 500'));
    await expect(replaceAllFacts({ get: vi.fn(), post: other, delete: del }, facts)).rejects.toThrow('500');
  });
});
