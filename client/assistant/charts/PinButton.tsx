// The pin button of a chart in an answer.
import { useEffect, useRef, useState } from 'react';
import { Check, Pin, PinOff } from 'lucide-react';
import { useStore } from 'zustand';
import { showToast } from '../../core/events/appEvents';
import { translate } from '../../core/i18n';
import type { PinKind } from '../../shared/pins/types';
import { PinStore } from '../pins/pinStore';

export const PINNED_FLASH_MS = 1800;

export interface PinSource {
  messageId: string;
  toolName?: string;
}

export function usePinOf(source: PinSource | null) {
  return useStore(PinStore, (s) => (source ? s.findPin(source.messageId, source.toolName) : undefined));
}

export function ChartPinButton({ source, title, kind, payload }: { source: PinSource; title: string; kind: PinKind; payload: unknown }) {
  const pin = usePinOf(source);
  const [flash, setFlash] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const toggle = () => {
    const store = PinStore.getState();
    if (pin) {
      store.removePin(pin.id);
      setFlash(false);
      showToast('info', translate('pins.unpinned', { title: pin.title }));
      return;
    }
    const ok = store.addPin({ title, kind, payload, sourceMessageId: source.messageId, sourceToolName: source.toolName });
    if (!ok) return;
    showToast('success', translate('pins.pinned', { title }));
    setFlash(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setFlash(false), PINNED_FLASH_MS);
  };
  const label = flash && pin ? 'Pinned' : pin ? 'Unpin' : 'Pin';
  return (
    <button
      type="button"
      className="vch-btn vch-pin"
      data-pinned={pin ? 'true' : 'false'}
      data-testid="chart-pin"
      title={pin ? 'Unpin from dashboard' : 'Pin to dashboard'}
      onClick={toggle}
    >
      {flash && pin ? <Check aria-hidden="true" size={12} /> : pin ? <PinOff aria-hidden="true" size={12} /> : <Pin aria-hidden="true" size={12} />}
      {label}
    </button>
  );
}
