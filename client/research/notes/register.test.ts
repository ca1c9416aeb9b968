// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { onAppEvent } from '../../core/events/appEvents';
import { LayoutStore } from '../../workspace';
import { takeNotesRequest } from './drafts';
import { openAssetNotes } from './register';

afterEach(() => vi.restoreAllMocks());

describe('opening notes from anywhere', () => {
  it.each([
    ['aapl', 'STOCK', 'AAPL'],
    ['btc-usd', 'CRYPTO', 'BTC-USD'],
    ['eurusd', 'FOREX', 'EURUSD'],
  ])('%s opens its %s tab, scrolls to the notes on the next frame and leaves the draft once', (symbol, type, upper) => {
    const openAssetTab = vi.fn();
    vi.spyOn(LayoutStore, 'getState').mockReturnValue({ ...LayoutStore.getState(), openAssetTab });
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((cb) => frames.push(cb));
    const focused: unknown[] = [];
    const off = onAppEvent('veko:focus-asset-section', (p) => void focused.push(p));

    openAssetNotes({ symbol, content: 'watch 180 support' });
    expect(openAssetTab).toHaveBeenCalledWith({ symbol: upper, type, name: upper });
    expect(focused).toEqual([]);
    frames.forEach((f) => f(0));
    off();
    expect(focused).toEqual([{ symbol: upper, section: 'notes' }]);
    expect(takeNotesRequest(upper)).toEqual({ content: 'watch 180 support' });
    expect(takeNotesRequest(upper)).toBeNull();
  });

  it('does nothing without a symbol', () => {
    const openAssetTab = vi.fn();
    vi.spyOn(LayoutStore, 'getState').mockReturnValue({ ...LayoutStore.getState(), openAssetTab });
    openAssetNotes({ content: 'orphan' });
    openAssetNotes({ symbol: '  ' });
    expect(openAssetTab).not.toHaveBeenCalled();
  });
});
