// The program's activity feed and detail drawer, wired to the API client.
import { api } from '../../core/api';
import { createActivityStore } from './activityStore';
import { createDrawerStore } from './drawerStore';

export const ActivityStore = createActivityStore(api);
export const ActivityDrawerStore = createDrawerStore(api);
