// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ToolStep } from '../types';
import { ToolStepsBlock } from './ToolSteps';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
afterEach(async () => {
  await act(async () => root?.unmount());
  root = null;
  document.body.innerHTML = '';
  vi.unstubAllGlobals();
});

const button = (el: ParentNode, text: string) => [...el.querySelectorAll('button')].find((b) => b.textContent?.includes(text))!;

describe('step detail', () => {
  it.each([
    ['a truncated preview', '{"rows":[1,2,3]\n... [truncated: 4821 more characters]'],
    ['an unserializable preview', '[unserializable]'],
    ['a whole preview', '{"price": 189.5}\n'],
  ])('"Copy raw" copies %s exactly as received', async (_name, preview) => {
    const writeText = vi.fn(async () => {});
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    const step: ToolStep = { tool: 'get_stock_quote', displayName: 'Getting quote', status: 'completed', args: { symbol: 'AAPL' }, output_preview: preview };
    const el = document.createElement('div');
    document.body.append(el);
    root = createRoot(el);
    await act(async () => root!.render(<ToolStepsBlock steps={[step]} />));
    await act(async () => el.querySelector<HTMLButtonElement>('.vc-tools > .vc-link-button')!.click());
    await act(async () => el.querySelector<HTMLButtonElement>('.vc-step-toggle')!.click());
    await act(async () => button(el, 'Copy raw').click());
    expect(writeText).toHaveBeenCalledWith(preview);
    expect(button(el, 'Copied')).toBeDefined();
  });
});
