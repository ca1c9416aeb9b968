// The keyboard shortcuts dialog and its first-run hint.
import { Fragment, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useStore } from 'zustand';
import { flags } from '../../core/platform';
import { dismissHint, filterSections, shortcutSections, shouldShowHint, ShortcutSheetStore } from '../shortcuts';

export function ShortcutSheet() {
  const open = useStore(ShortcutSheetStore, (s) => s.open);
  const [query, setQuery] = useState('');
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (open) input.current?.focus();
    else setQuery('');
  }, [open]);
  if (!open) return null;
  const modifier = flags.isMac ? 'Cmd' : 'Ctrl';
  const sections = filterSections(shortcutSections(modifier), query);
  const close = () => ShortcutSheetStore.getState().close();
  return (
    <div className="vc-modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && close()}>
      <div className="vc-modal vc-sheet" role="dialog" aria-modal="true" aria-label="Keyboard shortcuts" data-testid="shortcut-sheet">
        <div className="vc-sheet-head">
          <h2>Keyboard shortcuts</h2>
          <button type="button" className="vk-icon-button" aria-label="Close" onClick={close}>
            ✕
          </button>
        </div>
        <input ref={input} className="vc-input" placeholder="Search shortcuts..." value={query} onChange={(e) => setQuery(e.target.value)} />
        {/* Focusable so the list scrolls from the keyboard too. */}
        <div className="vc-sheet-body" tabIndex={0}>
          {sections.length === 0 ? (
            <p className="vc-muted">{`No shortcuts match "${query}".`}</p>
          ) : (
            sections.map((s) => (
              <section key={s.title}>
                <h3>{s.title}</h3>
                <dl>
                  {s.entries.map((e) => (
                    <Fragment key={e.id}>
                      <dt>
                        {e.keys.map((g, gi) => (
                          <Fragment key={gi}>
                            {gi > 0 && <span className="vc-muted"> then </span>}
                            {g.map((k) => (
                              <kbd key={k}>{k}</kbd>
                            ))}
                          </Fragment>
                        ))}
                      </dt>
                      <dd>{e.description}</dd>
                    </Fragment>
                  ))}
                </dl>
              </section>
            ))
          )}
        </div>
        <div className="vc-muted vc-small">
          Tip: most shortcuts work both inside and outside the chat panel. <kbd>Esc</kbd> close
        </div>
      </div>
    </div>
  );
}

export function ShortcutHint() {
  const [visible, setVisible] = useState(false);
  useEffect(() => setVisible(shouldShowHint()), []);
  if (!visible) return null;
  const dismiss = () => {
    dismissHint();
    setVisible(false);
  };
  const symbol = flags.isMac ? '⌘' : 'Ctrl';
  return (
    <div className="vc-hint" onKeyDown={(e: KeyboardEvent) => e.key === 'Escape' && (e.stopPropagation(), dismiss())}>
      <button
        type="button"
        className="vc-hint-open"
        title="Open keyboard shortcuts"
        onClick={() => {
          ShortcutSheetStore.getState().openSheet();
          dismiss();
        }}
      >
        Press <kbd>{symbol}+?</kbd> for shortcuts
      </button>
      <button type="button" className="vk-icon-button" aria-label="Dismiss hint" onClick={dismiss}>
        ✕
      </button>
    </div>
  );
}
