// Pin toasts in both languages.
import type { BilingualTexts } from '../../core/i18n/types';

const en = {
  pins: {
    notSerializable: 'Cannot pin: payload is not serializable.',
    tooLarge: 'Cannot pin: payload exceeds {n} KiB cap.',
    storageFull: 'Cannot pin: local storage is full.',
    notSaved: 'Cannot pin: it could not be saved.',
    pinned: 'Pinned to dashboard: {title}',
    unpinned: 'Unpinned from dashboard: {title}',
    alreadyPinned: 'Already pinned: {title}',
  },
};

const es = {
  pins: {
    notSerializable: 'No se puede anclar: el contenido no es serializable.',
    tooLarge: 'No se puede anclar: supera el límite de {n} KiB.',
    storageFull: 'No se puede anclar: el almacenamiento local está lleno.',
    notSaved: 'No se puede anclar: no se pudo guardar.',
    pinned: 'Anclado al panel: {title}',
    unpinned: 'Desanclado del panel: {title}',
    alreadyPinned: 'Ya estaba anclado: {title}',
  },
};

export const pinTexts: BilingualTexts<typeof en> = { en, es };
