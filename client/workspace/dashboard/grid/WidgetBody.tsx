// A widget's body: its lazily loaded component from `widgetLoaders`, a skeleton while it loads,
// and "Coming soon" for a widget whose body is not built yet.
import { Suspense, lazy, memo, type ComponentType, type LazyExoticComponent } from 'react';
import { lazyLoader } from '../../../core/boot/lazy';
import { useTranslate } from '../../../core/i18n/useLanguage';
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

export function WidgetSkeleton() {
  return (
    <div className="vk-widget-skeleton" aria-hidden="true">
      <span />
      <span />
      <span />
    </div>
  );
}

function ComingSoon() {
  const t = useTranslate();
  return <p className="vk-widget-soon">{t('dashGrid.comingSoon')}</p>;
}

export const WidgetBody = memo(function WidgetBody({ id }: { id: string }) {
  const Body = id.startsWith(PIN_PREFIX) ? PinBody : bodyFor(id);
  if (!Body) return <ComingSoon />;
  return (
    <Suspense fallback={<WidgetSkeleton />}>
      <Body widgetId={id} />
    </Suspense>
  );
});
