// The message list of the active tab: empty state, messages, progress line, auto-scroll.
import { memo, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useStore } from 'zustand';
import { useLanguage } from '../../core/i18n/useLanguage';
import { formatDateTime, formatTime, formatTimeWithZone } from '../../shared/format/format';
import { chatStore, feedbackStore, reportContent } from '../instance';
import type { Rating } from '../feedbackStore';
import { confidenceBand } from '../toolDisplay';
import type { ChatMessage, ChatTab } from '../types';
import { AnswerCharts } from '../charts';
import { copyText } from './clipboard';
import { FeedbackDialog } from './FeedbackDialog';
import { BoltIcon, ClipIcon, CopyIcon, FileIcon, FlagIcon, GlobeIcon, ImageIcon, LayersIcon, ThumbDownIcon, ThumbUpIcon } from './icons';
import { MarkdownView } from './MarkdownView';
import { ProgressLine } from './ProgressLine';
import { SourcesBlock, ToolStepsBlock } from './ToolSteps';

export const FOLLOW_PX = 80;
export const SCROLL_BUTTON_PX = 200;

const STARTERS = [
  { label: 'Analyze', question: 'Analyze NVDA fundamentals and technicals', hint: 'Stocks, crypto, FX, commodities' },
  { label: 'Compare', question: 'Compare TSLA vs RIVN over 6 months', hint: 'Side-by-side multi-asset' },
  { label: 'News & Sentiment', question: 'Latest news and sentiment on $SPY', hint: 'Curated news + AI sentiment' },
  { label: 'Filings & Insiders', question: 'Recent insider trades and 10-Q for META', hint: 'SEC EDGAR + Form 4' },
  { label: 'Macro & Fed', question: 'FOMC outlook and yield curve right now', hint: 'Rates, CPI, FOMC, ECB' },
  { label: 'Portfolio', question: 'Review my portfolio risk and exposure', hint: 'Risk, exposure, rebalancing' },
];

function EmptyState({ modifier }: { modifier: string }) {
  const send = (q: string) => void chatStore.getState().sendMessage(q);
  return (
    <div className="vc-empty" data-testid="chat-empty">
      <div className="vc-mark" aria-hidden="true">
        <LayersIcon />
      </div>
      <div className="vc-empty-title">Veko AI</div>
      <p>Your AI-powered market analyst. Ask anything.</p>
      <p className="vc-muted vc-small">For informational purposes only. Not financial advice.</p>
      <div className="vc-starters">
        {STARTERS.map((s) => (
          <button key={s.label} type="button" className="vc-starter" onClick={() => send(s.question)}>
            <strong>{s.label}</strong>
            <span className="vc-muted vc-small">{s.hint}</span>
          </button>
        ))}
      </div>
      <div className="vc-drop-hint">
        Drag any asset, PDF or chart screenshot here
        <div className="vc-muted vc-small">
          or click <ClipIcon /> · <span>+</span> in the composer
        </div>
      </div>
      <div className="vc-notes vc-muted vc-small">
        <span>
          <BoltIcon /> Fast ~15s
        </span>
        <span>
          <LayersIcon /> Deep ~60s
        </span>
        <span>
          <GlobeIcon /> Web + X
        </span>
        <span>
          <kbd>{modifier}</kbd> K to focus
        </span>
      </div>
    </div>
  );
}

const UserMessage = memo(function UserMessage({ message }: { message: ChatMessage }) {
  return (
    <div className="vc-msg vc-msg-user" data-testid="user-message">
      {message.attachments?.length ? (
        <div className="vc-chips">
          {message.attachments.map((a) => (
            <span key={a.id} className="vc-chip">
              {a.mimeType.startsWith('image/') ? <ImageIcon /> : <FileIcon />} {a.filename}
              {a.pageCount ? ` ${a.pageCount}p` : ''}
            </span>
          ))}
        </div>
      ) : null}
      {message.displayLabel ? <div className="vc-label-strip">{message.displayLabel}</div> : <div className="vc-user-text">{message.content}</div>}
      <div className="vc-time">{formatTime(message.timestamp)}</div>
    </div>
  );
});

function ActionButton({
  label,
  title,
  onClick,
  disabled,
  pressed,
  dimmed,
}: {
  label: ReactNode;
  title: string;
  onClick: () => void;
  disabled?: boolean;
  pressed?: boolean;
  dimmed?: boolean;
}) {
  const tone = pressed ? ' vc-action-on' : dimmed ? ' vc-action-dim' : '';
  return (
    <button type="button" className={`vc-action${tone}`} title={title} aria-label={title} aria-pressed={pressed} onClick={onClick} disabled={disabled}>
      {label}
    </button>
  );
}

function Actions({ message, conversationId }: { message: ChatMessage; conversationId: string | null }) {
  const [copied, setCopied] = useState(false);
  const [reported, setReported] = useState(false);
  const [dialog, setDialog] = useState<Rating | null>(null);
  const feedback = useStore(feedbackStore, (s) => s.byMessage[message.id]);
  const rated = feedback?.rating;
  const copy = () =>
    void copyText(message.content).then((ok) => {
      if (!ok) return;
      setCopied(true);
      setTimeout(() => setCopied(false), 1600);
    });
  const report = () => {
    reportContent(message.id);
    setReported(true);
    setTimeout(() => setReported(false), 3000);
  };
  return (
    <>
      <ActionButton label={copied ? 'Copied' : <CopyIcon />} title="Copy message" onClick={copy} />
      <ActionButton
        label={<ThumbUpIcon filled={rated === 'positive'} />}
        title={rated === 'positive' ? 'You liked this' : 'Good response'}
        disabled={!conversationId}
        pressed={rated === 'positive'}
        dimmed={rated === 'negative'}
        onClick={() => setDialog('positive')}
      />
      <ActionButton
        label={<ThumbDownIcon filled={rated === 'negative'} />}
        title={rated === 'negative' ? 'You disliked this' : 'Bad response'}
        disabled={!conversationId}
        pressed={rated === 'negative'}
        dimmed={rated === 'positive'}
        onClick={() => setDialog('negative')}
      />
      <ActionButton label={reported ? 'Reported' : <FlagIcon />} title="Report inappropriate AI content" onClick={report} disabled={reported} />
      {dialog && conversationId && (
        <FeedbackDialog conversationId={conversationId} messageId={message.id} rating={dialog} onClose={() => setDialog(null)} />
      )}
    </>
  );
}

const AssistantMessage = memo(function AssistantMessage({
  message,
  previousUserText,
  tabStreaming,
  conversationId,
  isLast,
}: {
  message: ChatMessage;
  previousUserText: string;
  tabStreaming: boolean;
  conversationId: string | null;
  isLast: boolean;
}) {
  // Dates in the footer follow the interface language.
  useLanguage();
  const streaming = !!message.isStreaming;
  // Retrying replaces the last question and answer, so only the last answer offers it.
  const canRetry = isLast && !tabStreaming;
  const isError = !streaming && message.content.startsWith('Error:');
  const isEmpty = !streaming && message.content === '';
  const retry = () => void chatStore.getState().retryMessage(previousUserText);
  const band = confidenceBand(message.metadata?.confidence);
  const followUps = Array.isArray(message.metadata?.followUpSuggestions)
    ? (message.metadata!.followUpSuggestions as unknown[]).filter((s): s is string => typeof s === 'string')
    : [];
  const deep = message.metadata?.mode === 'deep_research';
  return (
    <div className="vc-msg vc-msg-assistant" data-testid="assistant-message" data-streaming={streaming ? 'true' : 'false'}>
      {message.sources?.length ? <SourcesBlock sources={message.sources} /> : message.toolSteps?.length ? <ToolStepsBlock steps={message.toolSteps} /> : null}
      {message.content && !isError && <MarkdownView text={message.content} streaming={streaming} />}
      {isError && (
        <div className="vc-error" data-testid="message-error">
          {message.content}
          {canRetry && (
            <button type="button" className="vc-button-small" onClick={retry}>
              Retry
            </button>
          )}
        </div>
      )}
      {isEmpty && (
        <div className="vc-error">
          Couldn't get a response
          {canRetry && (
            <button type="button" className="vc-button-small" onClick={retry}>
              Retry
            </button>
          )}
        </div>
      )}
      {message.chartData != null && <AnswerCharts chartData={message.chartData} messageId={streaming ? null : message.id} />}
      {!streaming && band && (
        <div className="vc-confidence">
          <span className="vc-muted">Confidence</span> <span className={`vc-tone-${band.tone}`}>{band.label}</span> ({band.percent}%)
        </div>
      )}
      {!streaming && followUps.length > 0 && (
        <div className="vc-chips">
          {followUps.map((s) => (
            <button key={s} type="button" className="vc-chip vc-chip-button" onClick={() => void chatStore.getState().addSuggestion(s)}>
              {s}
            </button>
          ))}
        </div>
      )}
      <div className="vc-footer">
        <span className="vc-time" title={formatDateTime(message.timestamp)}>
          {deep ? `as of ${formatTimeWithZone(message.timestamp)}` : formatTime(message.timestamp)}
        </span>
        {!streaming && !isError && message.content && <Actions message={message} conversationId={conversationId} />}
      </div>
    </div>
  );
});

/**
 * An answer's id is replaced by the service's when it ends; keying by the question it
 * answers (or its place, without one) keeps the rendered answer instead of rebuilding it.
 */
function answerKey(msgs: ChatMessage[], i: number): string {
  const question = msgs[i - 1];
  return question?.role === 'user' ? `answer:${question.id}` : `answer@${i}`;
}

export function MessageList({ tab, modifier }: { tab: ChatTab; modifier: string }) {
  const scroller = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const following = useRef(true);
  const [showLatest, setShowLatest] = useState(false);

  const toBottom = (smooth: boolean) => {
    const el = scroller.current;
    if (el) el.scrollTo({ top: el.scrollHeight, behavior: smooth ? 'smooth' : 'auto' });
  };
  const onScroll = () => {
    const el = scroller.current;
    if (!el) return;
    const distance = el.scrollHeight - el.scrollTop - el.clientHeight;
    following.current = distance <= FOLLOW_PX;
    setShowLatest(distance > SCROLL_BUTTON_PX);
  };
  // Growth of the content (new messages, revealed text) keeps the view at the bottom
  // only while the reader has not scrolled up.
  useEffect(() => {
    const el = content.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => {
      if (following.current) toBottom(false);
    });
    ro.observe(el);
    return () => ro.disconnect();
  }, []);
  useLayoutEffect(() => {
    following.current = true;
    toBottom(false);
  }, [tab.id]);
  useEffect(() => {
    if (following.current) toBottom(true);
  }, [tab.messages.length]);

  const msgs = tab.messages;
  const last = msgs[msgs.length - 1];
  return (
    <div className="vc-list-wrap">
      <div className="vc-list" ref={scroller} onScroll={onScroll} role="log" aria-live="polite" data-testid="message-list">
        <div ref={content}>
          {msgs.length === 0 ? (
            <EmptyState modifier={modifier} />
          ) : (
            msgs.map((m, i) =>
              m.role === 'user' ? (
                <UserMessage key={m.id} message={m} />
              ) : (
                <AssistantMessage
                  key={answerKey(msgs, i)}
                  message={m}
                  previousUserText={msgs[i - 1]?.role === 'user' ? msgs[i - 1].content : ''}
                  tabStreaming={tab.isStreaming}
                  conversationId={tab.conversationId}
                  isLast={i === msgs.length - 1}
                />
              ),
            )
          )}
          {tab.isStreaming && (
            <ProgressLine last={last} startedAt={tab.streamStartedAt} lastEventAt={tab.lastEventAt} onStop={() => chatStore.getState().stopStreaming()} />
          )}
        </div>
      </div>
      {showLatest && (
        <button
          type="button"
          className="vc-latest"
          aria-label="Scroll to latest"
          title="Scroll to latest"
          onClick={() => {
            following.current = true;
            toBottom(true);
          }}
        >
          ↓
        </button>
      )}
    </div>
  );
}

export function SuggestionChips({ suggestions, composerFocused }: { suggestions: string[]; composerFocused: boolean }) {
  const choose = (s: string) => {
    const st = chatStore.getState();
    st.clearSuggestions();
    void st.addSuggestion(s);
  };
  useEffect(() => {
    if (composerFocused) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.ctrlKey || e.metaKey || e.altKey || !/^[1-9]$/.test(e.key)) return;
      const target = e.target as HTMLElement | null;
      if (target && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName))) return;
      const n = Number(e.key);
      if (n > suggestions.length) return;
      e.preventDefault();
      choose(suggestions[n - 1]);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [suggestions, composerFocused]);
  return (
    <div className="vc-suggestions" data-testid="suggestions">
      {suggestions.map((s, i) => (
        <button key={`${i}-${s}`} type="button" className="vc-suggestion" title={`Ask: ${s}`} onClick={() => choose(s)}>
          <span className="vc-suggestion-n">{i + 1}</span> {s}
        </button>
      ))}
    </div>
  );
}
