// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setLanguageOverride } from '../../core/i18n';
import { freshTab } from '../chatStore';
import { chatStore, feedbackStore } from '../instance';
import type { ChatMessage, ChatTab } from '../types';
import { MessageList } from './Messages';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// jsdom lays nothing out and has no scrolling.
Element.prototype.scrollTo ??= function scrollTo() {};

const T0 = Date.UTC(2026, 2, 5, 14, 7, 9);
const user = (id: string, content: string): ChatMessage => ({ id, role: 'user', content, timestamp: T0 });
const answer = (id: string, content: string, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  role: 'assistant',
  content,
  timestamp: T0,
  ...extra,
});

function tabOf(messages: ChatMessage[], extra: Partial<ChatTab> = {}): ChatTab {
  return { ...freshTab(T0), id: 'tab-1', conversationId: 'conv-1', title: 'Chat', messages, ...extra };
}

let root: Root | null = null;
let host: HTMLElement;
async function render(tab: ChatTab) {
  if (!root) {
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
  }
  await act(async () => root!.render(<MessageList tab={tab} modifier="Ctrl" />));
  return host;
}
const answers = () => [...host.querySelectorAll<HTMLElement>('[data-testid="assistant-message"]')];
const buttonIn = (el: ParentNode, label: string) =>
  [...el.querySelectorAll('button')].find((b) => b.textContent === label || b.getAttribute('aria-label') === label);

const retryMessage = vi.fn(async () => {});
const submitFeedback = vi.fn(async () => {});
const realActions = { ...chatStore.getState() };
const realFeedback = { ...feedbackStore.getState() };

beforeEach(() => {
  chatStore.setState({ retryMessage });
  feedbackStore.setState({ submitFeedback, byMessage: {} });
});

afterEach(async () => {
  await act(async () => root?.unmount());
  root = null;
  document.body.innerHTML = '';
  chatStore.setState({ retryMessage: realActions.retryMessage });
  feedbackStore.setState({ submitFeedback: realFeedback.submitFeedback, byMessage: {} });
  retryMessage.mockClear();
  submitFeedback.mockClear();
  setLanguageOverride('auto');
  vi.useRealTimers();
});

describe('message list', () => {
  it('offers Retry only under the last answer, and only while the tab is idle', async () => {
    const messages = [
      user('u1', 'first question'),
      answer('a1', 'Error: upstream timeout'),
      user('u2', 'second question'),
      answer('a2', 'A fine answer'),
      user('u3', 'third question'),
      answer('a3', ''),
    ];
    await render(tabOf(messages));
    const [old, , last] = answers();
    expect(old.textContent).toContain('Error: upstream timeout');
    expect(buttonIn(old, 'Retry')).toBeUndefined();
    await act(async () => buttonIn(last, 'Retry')!.click());
    expect(retryMessage).toHaveBeenCalledWith('third question');

    // An older error keeps its text without Retry once a later answer exists.
    await render(tabOf(messages.slice(0, 4)));
    expect(buttonIn(answers()[0], 'Retry')).toBeUndefined();

    await render(tabOf(messages.slice(0, 2), { isStreaming: true }));
    expect(buttonIn(answers()[0], 'Retry')).toBeUndefined();
  });

  it("keeps the rendered answer when its id becomes the service's at the end", async () => {
    const streaming = [user('u1', 'q'), answer('local-2', 'Some **bold** text', { isStreaming: true })];
    await render(tabOf(streaming, { isStreaming: true }));
    const before = answers()[0];
    const finished = [user('u1', 'q'), answer('srv-9', 'Some **bold** text')];
    await render(tabOf(finished));
    expect(answers()[0]).toBe(before);
    expect(before.dataset.streaming).toBe('false');
  });

  it('fills the rated thumb and dims the other', async () => {
    const messages = [user('u1', 'q'), answer('a1', 'Answer')];
    const thumbs = () => ({ up: buttonIn(host, 'Good response') ?? buttonIn(host, 'You liked this')!, down: buttonIn(host, 'Bad response') ?? buttonIn(host, 'You disliked this')! });
    const look = (b: HTMLButtonElement) => ({
      filled: b.querySelector('svg')!.getAttribute('fill') === 'currentColor',
      dimmed: b.classList.contains('vc-action-dim'),
      pressed: b.getAttribute('aria-pressed') === 'true',
      title: b.title,
    });
    await render(tabOf(messages));
    expect([look(thumbs().up), look(thumbs().down)]).toEqual([
      { filled: false, dimmed: false, pressed: false, title: 'Good response' },
      { filled: false, dimmed: false, pressed: false, title: 'Bad response' },
    ]);
    await act(async () => feedbackStore.setState({ byMessage: { a1: { rating: 'negative' } as never } }));
    expect([look(thumbs().up), look(thumbs().down)]).toEqual([
      { filled: false, dimmed: true, pressed: false, title: 'Good response' },
      { filled: true, dimmed: false, pressed: true, title: 'You disliked this' },
    ]);
  });

  it('opens the feedback dialog outside the message list, sends it and gives focus back', async () => {
    vi.useFakeTimers();
    await render(tabOf([user('u1', 'q'), answer('a1', 'Answer')]));
    const thumb = buttonIn(host, 'Bad response')!;
    thumb.focus();
    await act(async () => thumb.click());
    const dialog = document.querySelector<HTMLElement>('[role="dialog"]')!;
    expect(dialog).not.toBeNull();
    expect(host.querySelector('[data-testid="message-list"]')!.contains(dialog)).toBe(false);
    expect(dialog.closest('[data-testid="feedback-backdrop"]')!.parentElement).toBe(document.body);
    await act(async () => vi.advanceTimersByTime(60));
    expect(document.activeElement?.tagName).toBe('TEXTAREA');

    // Escape closes it and the thumb has the focus again.
    await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    expect(document.activeElement).toBe(thumb);

    await act(async () => thumb.click());
    const select = document.querySelector<HTMLSelectElement>('[role="dialog"] select')!;
    await act(async () => {
      select.value = 'outdated_data';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await act(async () => buttonIn(document.body, 'Submit')!.click());
    expect(submitFeedback).toHaveBeenCalledWith('conv-1', 'a1', 'negative', 'outdated_data', undefined);
    expect(document.querySelector('[role="dialog"]')).toBeNull();
  });

  it('writes the footer date in the interface language', async () => {
    setLanguageOverride('es');
    await render(tabOf([user('u1', 'q'), answer('a1', 'Answer')]));
    const title = answers()[0].querySelector('.vc-time')!.getAttribute('title')!;
    expect(title).toMatch(/mar 2026/);
    expect(title).not.toMatch(/PM|AM/);
    await act(async () => setLanguageOverride('en'));
    expect(answers()[0].querySelector('.vc-time')!.getAttribute('title')).toMatch(/Mar 05, 2026/);
  });
});
