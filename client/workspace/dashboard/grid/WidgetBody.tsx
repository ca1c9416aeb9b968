// A widget's body: its lazily loaded component from `widgetLoaders`, or a neutral skeleton
// while it loads and for widgets whose body is not built.
import { Suspense, lazy, memo, type ComponentType, type LazyExoticComponent } from 'react';
import { lazyLoader } from '../../../core/boot/lazy';
import { widgetLoaders, type WidgetLoader } from '../widgets';
import { PIN_PREFIX } from './registry';

type Body = ComponentType<{ widgetId: string }>;
const bodies = new Map<string, { loader: WidgetLoader; body: LazyExoticComponent<Body> }>();

const PinBody = lazy(() => lazyLoader.load(() => import('./pins/PinWidgetBody')));

function bodyFor(id: string): LazyExoticComponent<Body> | null {
  const loader = widgetLoaders[id];
  if (!loader) return null;
  const known = bodies.get(id);
  if (known?.loader === loader) return known.body;
  const body = lazy(() => lazyLoader.load(loader));
  bodies.set(id, { loader, body });
  return body;
}

/** `still` for a body that is not coming: a pulse would promise data that never arrives. */
export function WidgetSkeleton({ still = false }: { still?: boolean }) {
  return (
    <div className={still ? 'vk-widget-skeleton vk-widget-skeleton-still' : 'vk-widget-skeleton'} aria-hidden="true">
      <span />
      <span />
      <span />
    </div>
  );
}

export const WidgetBody = memo(function WidgetBody({ id }: { id: string }) {
  const Body = id.startsWith(PIN_PREFIX) ? PinBody : bodyFor(id);
  if (!Body) return <WidgetSkeleton still />;
  return (
    <Suspense fallback={<WidgetSkeleton />}>
      <Body widgetId={id} />
    </Suspense>
  );
});
