// What the palette puts into the frame before its code loads: the overlay that loads it on the
// first Ctrl+K, the title-strip opener, its texts, and its reset on sign-out.
import { lazy, Suspense, useEffect, useRef } from 'react';
import { useStore } from 'zustand';
import { registerSessionReset } from '../../core/auth/authStore';
import { lazyLoader } from '../../core/boot/lazy';
import { registeredTexts, registerTexts } from '../../core/i18n';
import { useTranslate } from '../../core/i18n/useLanguage';
import { flags, shortcutModifier } from '../../core/platform';
import { registerOverlay, registerStartupAction, registerTitleItem } from '../../core/ui/registry';
import { CommandPaletteStore } from './store';
import { openerTexts } from './openerTexts';
import './opener.css';

const importHost = () => import('./PaletteHost');
const PaletteHost = lazy(() => lazyLoader.load(importHost));

/** Warms the palette's code (pointer over the opener) so the first opening draws at once. */
function preload(): void {
  void importHost().catch(() => undefined);
}

export function PaletteOverlay() {
  const open = useStore(CommandPaletteStore, (s) => s.open);
  const before = useRef<Element | null>(null);
  useEffect(() => {
    if (open) {
      before.current = document.activeElement;
      return;
    }
    // Focus goes back to where it was when the palette opened.
    const el = before.current as HTMLElement | null;
    before.current = null;
    if (el?.isConnected && typeof el.focus === 'function') el.focus();
  }, [open]);
  if (!open) return null;
  return (
    <Suspense fallback={null}>
      <PaletteHost />
    </Suspense>
  );
}

export function PaletteOpener() {
  const t = useTranslate();
  const modifier = shortcutModifier(flags).symbol;
  return (
    <button
      type="button"
      className="vp-opener"
      data-onboarding="cmdk-hint"
      data-testid="palette-opener"
      title={t('palette.open')}
      onPointerEnter={preload}
      onFocus={preload}
      onClick={() => CommandPaletteStore.getState().openPalette()}
    >
      <span aria-hidden="true">⌕</span>
      <span className="vp-opener-text">{t('palette.search')}</span>
      <kbd>{`${modifier}+K`}</kbd>
    </button>
  );
}

export const paletteControls = {
  isOpen: () => CommandPaletteStore.getState().open,
  toggle: () => CommandPaletteStore.getState().toggle(),
  close: () => CommandPaletteStore.getState().closePalette(),
};

/** Registers the palette's parts of the frame (the keys reach it through `paletteControls`). */
export function installPalette(): void {
  // The full table, once loaded, already holds these.
  if (!registeredTexts().has('palette')) registerTexts('palette', openerTexts);
  registerOverlay('command-palette', PaletteOverlay, 55);
  registerTitleItem('command-palette', PaletteOpener, 10);
  registerStartupAction(8, () =>
    registerSessionReset(() => {
      // The next account starts with the palette closed and without this one's commands.
      CommandPaletteStore.getState().closePalette();
      CommandPaletteStore.getState().clearRecents();
    }),
  );
}
