import { lazy, Suspense, type ComponentType, type ReactNode } from 'react';
import { lazyLoader } from '../boot/lazy';
import { useTranslate } from '../i18n/useLanguage';

/** The pulsing placeholder of a view whose code is on its way; `label` is a text key. */
export function LazyPlaceholder({ label }: { label: string }) {
  const t = useTranslate();
  return (
    <div className="vk-lazy-placeholder" role="status">
      {t(label)}
    </div>
  );
}

/** Wraps a heavy view so its code loads on first use, behind its placeholder (`label`, a text key). */
export function lazyView<P extends object>(label: string, importer: () => Promise<{ default: ComponentType<P> }>): ComponentType<P> {
  const Inner = lazy(() => lazyLoader.load(importer));
  function LazyViewHost(props: P): ReactNode {
    return (
      <Suspense fallback={<LazyPlaceholder label={label} />}>
        <Inner {...props} />
      </Suspense>
    );
  }
  LazyViewHost.displayName = `Lazy(${label})`;
  return LazyViewHost;
}
