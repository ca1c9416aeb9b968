// Registration points through which the feature areas add their parts of the main frame.
import type { ComponentType } from 'react';
import type { SignInMode } from '../boot/gate';

export type RegionId = 'explorer' | 'docking' | 'chat' | 'rail';

export interface SignInScreenProps {
  mode: SignInMode;
}

export interface Screens {
  welcome?: ComponentType;
  signIn?: ComponentType<SignInScreenProps>;
  templatePick?: ComponentType<{ onDone: () => void }>;
}

interface Ordered<T> {
  id: string;
  order: number;
  component: T;
}

const regions = new Map<RegionId, ComponentType>();
const overlays: Ordered<ComponentType>[] = [];
const titleItems: Ordered<ComponentType>[] = [];
export const screens: Screens = {};

export function registerRegion(id: RegionId, component: ComponentType): void {
  regions.set(id, component);
}

export function regionComponent(id: RegionId): ComponentType | undefined {
  return regions.get(id);
}

function insert<T>(list: Ordered<T>[], entry: Ordered<T>): void {
  const at = list.findIndex((e) => e.id === entry.id);
  if (at >= 0) list.splice(at, 1);
  list.push(entry);
  list.sort((a, b) => a.order - b.order);
}

/** Overlays are always mounted, in ascending order. */
export function registerOverlay(id: string, component: ComponentType, order = 100): void {
  insert(overlays, { id, order, component });
}

export function overlayComponents(): readonly Ordered<ComponentType>[] {
  return overlays;
}

/** Controls on the right of the title strip (the workspace switcher). */
export function registerTitleItem(id: string, component: ComponentType, order = 100): void {
  insert(titleItems, { id, order, component });
}

export function titleItemComponents(): readonly Ordered<ComponentType>[] {
  return titleItems;
}

export function registerScreens(s: Screens): void {
  Object.assign(screens, s);
}

export type StartupAction = () => void | (() => void);

const startup: { step: number; run: StartupAction }[] = [];

/** Actions of the application root, run at mount in step order; a returned function cleans up. */
export function registerStartupAction(step: number, run: StartupAction): void {
  startup.push({ step, run });
  startup.sort((a, b) => a.step - b.step);
}

export function startupActions(): readonly { step: number; run: StartupAction }[] {
  return startup;
}
