// The projects page: the list of active projects, and the page of one project with its goal
// row, its tasks and "Добавить дело" (a task of the project without a date).

import { projectGoals, projectTasks } from '../model/daycycle';
import { derived } from '../model/derived';
import { field, makeEntry, stem, type Entry } from '../model/entry';
import { CopyMark } from './conflict-copy';
import { store } from '../model/store';
import { t } from '../model/texts';
import { openCard } from './card-actions';
import { IconAdd, IconProjects, IconRowChevron } from './icons';
import { registerPage } from './pages';
import { onNavigate, selectedProject } from './shell-state';
import { TaskList } from './tasks';
import './projects.css';
import { useLanguage } from './language';

export { selectedProject };

// Every navigation to the projects page opens on the list.
onNavigate((key) => {
  if (key === 'projects') selectedProject.value = '';
});

const titleOf = (entry: Entry) => field(entry, 'title') || stem(entry);

function ProjectList({ projects }: { projects: readonly Entry[] }) {
  useLanguage();
  return (
    <>
      {projects.length === 0 ? (
        <div class="hero landscape">
          <span class="hero-line">{t('Соберите дела вокруг одной цели', 'Bring tasks together around a goal')}</span>
        </div>
      ) : (
        <div>
          {projects.map((project) => (
            <button type="button" key={project.$path} class="btn-row project-row" onClick={() => (selectedProject.value = field(project, 'uid'))}>
              <IconProjects class="project-icon" />
              <span class="clamp2">{titleOf(project)}</span>
              <IconRowChevron />
            </button>
          ))}
        </div>
      )}
      <div class="row">
        <button type="button" class="btn-primary" onClick={() => openCard(makeEntry('project', '', '', store.today.value))}>
          <IconAdd />
          {t('Новый проект', 'New project')}
        </button>
      </div>
    </>
  );
}

function ProjectPage({ project }: { project: Entry }) {
  useLanguage();
  const index = derived.index.value;
  const goals = projectGoals(index, project);
  const addTask = () => {
    const task = makeEntry('task', '', '', store.today.value);
    task.project = field(project, 'uid');
    openCard(task);
  };
  return (
    <>
      <div>
        <button type="button" class="btn-link" onClick={() => (selectedProject.value = '')}>
          {t('← Все проекты', '← All projects')}
        </button>
      </div>
      <CopyMark entry={project} />
      <button type="button" class="hero landscape" onClick={() => openCard(project)}>
        <span class="hero-line clamp">{titleOf(project)}</span>
        {project.$body.trim() ? <span class="hero-caption clamp">{project.$body}</span> : null}
      </button>
      {goals.length > 0 ? (
        <div>
          {goals.map((goal) => (
            <button type="button" key={goal.$path} class="btn-row" onClick={() => openCard(goal)}>
              <span class="clamp2">
                {t('Цель', 'Goal')} · {titleOf(goal)}
              </span>
              <IconRowChevron />
            </button>
          ))}
        </div>
      ) : null}
      <div class="row">
        <button type="button" class="btn-link" onClick={() => openCard(project)}>
          {t('Изменить проект', 'Edit project')}
        </button>
        <span class="spacer" />
        <button type="button" class="btn-primary" onClick={addTask}>
          {t('Добавить дело', 'Add task')}
        </button>
      </div>
      <TaskList tasks={projectTasks(index, project)} label={titleOf(project)} />
    </>
  );
}

function ProjectsPage() {
  useLanguage();
  const projects = derived.activeProjects.value;
  const uid = selectedProject.value;
  // A project that was archived (or vanished) meanwhile shows the list again.
  const project = uid ? projects.find((p) => p.uid === uid) : undefined;
  return (
    <section class="stack page-projects">
      <h1>{t('Проекты', 'Projects')}</h1>
      {project ? <ProjectPage project={project} /> : <ProjectList projects={projects} />}
    </section>
  );
}


registerPage('projects', ProjectsPage);
