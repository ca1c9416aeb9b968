// Installed before React and the stores load (imported first by the entry's bundle prelude):
// a fake interval clock for the poller and the stamps, and a count of component renders per
// commit read from React's developer-tools hook.
export interface RenderCounts {
  total: number;
  inWidgets: number;
  inTape: number;
}

interface Fiber {
  tag: number;
  flags: number;
  child: Fiber | null;
  sibling: Fiber | null;
  alternate: Fiber | null;
  stateNode: unknown;
}

const PERFORMED_WORK = 1;
// Function, class, forwardRef and simple memo components; a memo wrapper's inner function is its child.
const COMPONENT_TAGS = new Set([0, 1, 11, 15]);
const HOST = 5;

const counts: RenderCounts = { total: 0, inWidgets: 0, inTape: 0 };

type Region = 'widget' | 'tape' | null;

function regionOf(f: Fiber, inherited: Region): Region {
  if (f.tag !== HOST) return inherited;
  const cls = (f.stateNode as Element | null)?.classList;
  if (cls?.contains('vk-widget')) return 'widget';
  if (cls?.contains('vm-tape')) return 'tape';
  return inherited;
}

function walk(first: Fiber | null, inherited: Region): void {
  for (let f = first; f; f = f.sibling) {
    const region = regionOf(f, inherited);
    const alt = f.alternate;
    if (COMPONENT_TAGS.has(f.tag) && (alt === null || (f.flags & PERFORMED_WORK) !== 0)) {
      counts.total += 1;
      if (region === 'widget') counts.inWidgets += 1;
      if (region === 'tape') counts.inTape += 1;
    }
    // A subtree React did not enter keeps its children: nothing under it rendered.
    if (f.child && !(alt && alt.child === f.child)) walk(f.child, region);
  }
}

let rendererId = 0;
(window as unknown as { __REACT_DEVTOOLS_GLOBAL_HOOK__: unknown }).__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
  supportsFiber: true,
  isDisabled: false,
  renderers: new Map(),
  inject() {
    return ++rendererId;
  },
  checkDCE() {},
  onScheduleFiberRoot() {},
  onCommitFiberUnmount() {},
  onPostCommitFiberRoot() {},
  onCommitFiberRoot(_id: number, root: { current: Fiber }) {
    walk(root.current.child, null);
  },
};

export function renderCounts(): RenderCounts {
  return { ...counts };
}

interface Timer {
  id: number;
  due: number;
  every: number;
  fn: () => void;
}

/** setInterval on a clock that only moves when told; Date.now follows it. */
export const fakeClock = (() => {
  const realNow = Date.now.bind(Date);
  const start = realNow();
  let offset = 0;
  let nextId = 1_000_000;
  const timers = new Map<number, Timer>();
  Date.now = () => start + offset;
  window.setInterval = ((fn: () => void, every: number) => {
    const id = nextId++;
    timers.set(id, { id, due: offset + every, every: Math.max(1, every), fn });
    return id;
  }) as typeof window.setInterval;
  window.clearInterval = ((id: number) => void timers.delete(id)) as typeof window.clearInterval;
  return {
    advance(ms: number): void {
      const end = offset + ms;
      for (;;) {
        let next: Timer | null = null;
        for (const t of timers.values()) if (t.due <= end && (!next || t.due < next.due)) next = t;
        if (!next) break;
        offset = next.due;
        next.due += next.every;
        next.fn();
      }
      offset = end;
    },
  };
})();
