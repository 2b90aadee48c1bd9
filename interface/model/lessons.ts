// The seventeen lessons of the guided tour. Each one follows Daren, who wants to stop work
// at six and bake an apple pie with his son Mika. Every text is a Russian/English pair and
// is shown through the text function, so "⌘K" reads "Ctrl+K" and "Finder" names the
// system's file manager.

export type LessonSection =
  | 'today' | 'inbox' | 'week' | 'notes' | 'projects' | 'season' | 'year'
  | 'review' | 'archive' | 'restart' | 'folder' | 'settings';

// A text in both languages: Russian first, English beside it.
export type Bilingual = readonly [ru: string, en: string];

export interface Lesson {
  readonly key: string;
  readonly section: LessonSection;
  readonly title: Bilingual;
  readonly question: Bilingual;
  readonly story: Bilingual;
  readonly howTo: Bilingual;
  readonly tip: Bilingual;
  readonly choice: Bilingual;
  readonly option1: Bilingual;
  readonly answer1: Bilingual;
  readonly option2: Bilingual;
  readonly answer2: Bilingual;
  readonly hint: Bilingual;
}

export const LESSONS: readonly Lesson[] = [
  {
    key: 'map',
    section: 'today',
    title: ['Как всё связано', 'How it fits together'],
    question: ['Что хочется вернуть в свой день?', 'What do you want more time for?'],
    story: [
      'Дарен работает дизайнером и почти каждый вечер задерживается. В пятницу он пообещал сыну Мике испечь яблочный пирог. Чтобы это случилось, ему не нужен сложный план: нужно одно намерение на день и несколько дел, которые к нему ведут.',
      'Daren is a designer who keeps working late. On Friday he promised his son Mika they would bake an apple pie together. He doesn’t need an elaborate plan for that. He needs one intention for the day and a few tasks that lead to it.',
    ],
    howTo: [
      'Намерение задаёт смысл дня, цель — заметный результат недели, сезона или года, проект собирает дела вокруг цели, а дело — это один шаг на конкретный день. Масштабы идут сверху вниз: Год → Сезон → Неделя → Сегодня. Остальные разделы ждут за кнопкой «Ещё» в боковой панели.',
      'An intention gives the day its point. A goal is a result you can notice by the end of a week, a season or a year. A project gathers the tasks that serve one goal, and a task is a single step on a given day. The scales run from large to small: Year → Season → Week → Today. The other sections wait behind More in the sidebar.',
    ],
    tip: [
      'Не нужно заполнять всё сразу. Многие живут только страницей «Сегодня» и заглядывают в неделю раз в семь дней — этого достаточно.',
      'You don’t have to fill in everything at once. Plenty of people live on the Today page alone and look at the week once every seven days. That is enough.',
    ],
    choice: ['С чего хочется начать?', 'Where do you want to begin?'],
    option1: ['Освободить вечер', 'Free up my evening'],
    answer1: [
      'Тогда начните со времени окончания работы. Нажмите на пейзаж дня и укажите «Закончить работу к» — Nolvara подскажет, когда дело уже не помещается в остаток дня.',
      'Then start with a time to stop. Click the day’s landscape and set Finish work at. Nolvara will tell you when a task no longer fits into what is left of the day.',
    ],
    option2: ['Довести идею до конца', 'Finish a project'],
    answer2: [
      'Тогда опишите один видимый результат как цель и заведите для него проект. Каждый день хватит одного следующего шага из этого проекта.',
      'Then describe one visible result as a goal and start a project for it. One next step from that project each day is all it takes.',
    ],
    hint: ['Попробуйте выбрать одно дело. Кружок отмечает его выполненным.', 'Pick one task. Click its circle to complete it.'],
  },
  {
    key: 'intent',
    section: 'today',
    title: ['Намерение', 'Intention'],
    question: ['Зачем мне этот день?', 'What is today for?'],
    story: [
      'Утром Дарен открывает Nolvara и видит два вопроса: как он хочет провести день и какое одно дело поможет. Он пишет «В шесть закрыть ноутбук и испечь пирог с Микой» и первым делом — «Купить яблоки по дороге домой».',
      'In the morning Daren opens Nolvara and finds two questions: how he would like to spend the day, and what one task would help. He writes “Close the laptop at six and bake a pie with Mika”, and as the first task, “Pick up apples on the way home”.',
    ],
    howTo: [
      'Заполните одно поле или оба и нажмите «Начать день». Намерение встанет на пейзаж вверху страницы; нажмите на него, чтобы исправить текст и указать «Закончить работу к». Стрелки в заголовке листают дни, а кнопка с солнцем возвращает к сегодняшнему.',
      'Fill in one field or both and choose Start the day. The intention moves onto the landscape at the top of the page; click it to edit the text and set Finish work at. The arrows in the header step through the days, and the sun button brings you back to today.',
    ],
    tip: [
      'Если перелистнуть на завтра, кнопка станет «Сохранить план»: можно подготовить день заранее, а утром просто начать его.',
      'Step forward to tomorrow and the button becomes Save plan, so you can prepare a day in advance and simply begin it in the morning.',
    ],
    choice: ['Что оставить на пейзаже?', 'What belongs on the landscape?'],
    option1: ['Побыть с сыном', 'Time with my son'],
    answer1: [
      'Да. Намерение говорит, зачем нужен день, а не что в нём сделать. Оно помогает решить, от чего отказаться, когда дел становится слишком много.',
      'Yes. An intention says what the day is for, not what to get done. It helps you decide what to drop when the list grows too long.',
    ],
    option2: ['Купить яблоки', 'Buy apples'],
    answer2: [
      'Это хорошее дело, но не намерение. Запишите его первым делом дня, а на пейзаже оставьте то, ради чего вы его делаете.',
      'That is a fine task, but not an intention. Make it the day’s first task and keep for the landscape the reason you are doing it.',
    ],
    hint: ['Нажмите на пейзаж и посмотрите, когда Дарен заканчивает работу.', 'Click the landscape to see when Daren stops work.'],
  },
  {
    key: 'tasks',
    section: 'today',
    title: ['Дела и главное', 'Priorities'],
    question: ['Что точно стоит сделать?', 'What deserves attention?'],
    story: [
      'У Дарена в списке макет для Веры, согласование выпуска, правки к тексту и яблоки. Всё важно, но главными за день могут быть только три дела — остальное подождёт без чувства вины.',
      'Daren’s list holds the design for Vera, confirming the release, the text edits and the apples. It all matters, but only three tasks can be the day’s priorities. The rest can wait without guilt.',
    ],
    howTo: [
      'Звезда в строке дела делает его главным, не больше трёх в день. Кружок слева отмечает дело выполненным. Нажмите на название, чтобы открыть карточку с датой, минутами и проектом, а в меню «…» найдёте фокус, перенос на следующий день и архив.',
      'The star on a task’s row makes it a priority, up to three a day. The circle on the left marks it done. Click the title to open its card with the date, minutes and project; the … menu holds focus, moving a day ahead and archiving.',
    ],
    tip: [
      'Если три звезды уже заняты, Nolvara спросит, какое дело уступит место. Оно не пропадёт, а останется в плане дня обычным делом.',
      'When all three stars are taken, Nolvara asks which priority gives up its place. That task doesn’t vanish; it stays on the day’s list as an ordinary task.',
    ],
    choice: ['Три звезды уже заняты. Нужны яблоки.', 'Three stars are taken. You need apples.'],
    option1: ['Заменить приоритет', 'Swap a priority'],
    answer1: [
      'Нажмите на звезду у яблок и выберите, какое дело уступит место. Вечер с Микой важнее, чем ещё один круг правок.',
      'Click the star by the apples and choose which task steps aside. The evening with Mika matters more than another round of edits.',
    ],
    option2: ['Оставить обычным делом', 'Keep it as a task'],
    answer2: [
      'Тоже честный выбор: обычные дела видны под заголовком «Остальные дела», и их можно сделать, когда главное готово.',
      'An honest choice too. Ordinary tasks sit under Other tasks, ready for when the priorities are done.',
    ],
    hint: ['Снимите звезду у дела и верните её обратно.', 'Unstar a task and add the star back.'],
  },
  {
    key: 'capture',
    section: 'inbox',
    title: ['Входящие', 'Inbox'],
    question: ['Куда деть внезапную мысль?', 'Where do I put a sudden thought?'],
    story: [
      'Посреди правок Дарен вспоминает, что рецепт пирога знает только бабушка. Если отвлечься сейчас, макет снова уедет на вечер. Мысль нужно поймать за секунду и вернуться к работе.',
      'In the middle of the edits Daren remembers that only Grandma knows the pie recipe. If he stops now, the design will slip into the evening again. The thought needs catching in a second so he can get back to work.',
    ],
    howTo: [
      'Нажмите ⌘N или плюс в заголовке, напишите строку и нажмите «Записать». Запись попадёт во «Входящие» без даты и проекта. Потом разбирайте их по одной: «Сегодня», «На дату…», «В заметки» или «Отпустить».',
      'Press ⌘N or the plus in the header, type one line and choose Capture. It lands in the Inbox with no date and no project. Later, sort the items one at a time: Today, Pick a date…, Move to notes or Let go.',
    ],
    tip: [
      'Разбирать входящие не обязательно каждый час. Хватит одного раза в день — например, когда составляете утренний план через «Выбрать из Входящих».',
      'There’s no need to sort the inbox every hour. Once a day is plenty, for instance while planning your morning with Choose from Inbox.',
    ],
    choice: ['«Спросить у бабушки рецепт» — что дальше?', '“Ask Grandma for her recipe” — what next?'],
    option1: ['Позвонить сегодня', 'Call today'],
    answer1: [
      'Нажмите «Сегодня»: запись станет делом на текущий день и появится в плане. Звонок займёт пять минут в обед.',
      'Choose Today and the item becomes a task in today’s plan. The call will take five minutes over lunch.',
    ],
    option2: ['Рецепт уже есть', 'I have the recipe'],
    answer2: [
      'Тогда «В заметки»: появится заметка с тем же текстом, а запись уйдёт в архив. Во «Входящих» станет на одну мысль тише.',
      'Then Move to notes. A note with the same text appears and the item goes to the archive. Your inbox gets one thought quieter.',
    ],
    hint: ['Разберите первую запись. Выберите «Сегодня» или «В заметки».', 'Choose Today or Move to notes for the first item.'],
  },
  {
    key: 'focus',
    section: 'today',
    title: ['Фокус и время', 'Focus & time'],
    question: ['Как начать и вовремя закончить?', 'How do I start and stop on time?'],
    story: [
      'Правки к тексту Дарен оценил в 45 минут. Уже половина шестого, а в шесть он обещал закрыть ноутбук. Nolvara сравнивает минуты дела с тем, что осталось до конца работы, и подсказывает заранее.',
      'Daren estimated the text edits at 45 minutes. It’s half past five, and he promised to close the laptop at six. Nolvara compares a task’s minutes with the time left before you stop and speaks up in advance.',
    ],
    howTo: [
      'Укажите минуты в карточке дела. В меню «…» выберите «Фокус»: таймер идёт по оценке дела или 25 минут, если её нет. «Пауза» останавливает отсчёт, Esc только сворачивает таймер, а «Остановить таймер» не отмечает дело выполненным — для этого есть «Готово».',
      'Set the minutes in the task’s card. Choose Focus in the … menu: the timer runs for the estimate, or 25 minutes without one. Pause stops the count, Esc only minimizes the timer, and Stop timer leaves the task open. Done is what completes it.',
    ],
    tip: [
      'Если обычное дело не помещается в остаток дня, над списком появится «До конца работы». «Перенести» отправит его на завтра, «Оставить» скроет подсказку до конца дня.',
      'When an ordinary task no longer fits before your stop time, Time left appears above the list. Move to tomorrow sends it on; Keep here hides the hint for the rest of the day.',
    ],
    choice: ['Что делать с правками перед ужином?', 'What about the edits before dinner?'],
    option1: ['Перенести', 'Move to tomorrow'],
    answer1: [
      'Правки переедут на завтра, а счётчик переносов запомнит это. Вечер остаётся за пирогом.',
      'The edits move to tomorrow and the move count remembers it. The evening stays with the pie.',
    ],
    option2: ['Сделать часть', 'Do a small part'],
    answer2: [
      'Запустите фокус на 20 минут и остановитесь, когда таймер дойдёт до нуля. Оставшееся спокойно подождёт утра.',
      'Run a 20-minute focus and stop when the timer reaches zero. The rest can wait calmly until morning.',
    ],
    hint: ['В меню «…» у дела выберите «Фокус». Esc вернёт вас сюда.', 'Choose Focus in a task’s … menu. Esc returns here.'],
  },
  {
    key: 'promise',
    section: 'week',
    title: ['Обещания и перенос', 'Promises & delays'],
    question: ['Почему дело всё время переезжает?', 'Why does a task keep moving?'],
    story: [
      'Дарен обещал семье составить меню на выходные и уже дважды переносил это дело. Каждый перенос кажется мелочью, но обещание тихо устаревает, а с ним и доверие.',
      'Daren promised his family he would plan the weekend menu, and he has already moved that task twice. Each delay feels small, yet a promise quietly goes stale, and trust with it.',
    ],
    howTo: [
      'В карточке дела укажите, кому оно обещано: такие дела видны в блоке «Обещания». После двух переносов на более поздний день у дела появляется «Разобрать». Там можно заменить его маленьким первым шагом, запланировать передачу, решить позже или отпустить в архив.',
      'In a task’s card, note who it is promised to; such tasks appear under Promises. After two moves to a later day the task shows Review. There you can replace it with a small first step, plan a handoff, decide later, or archive it.',
    ],
    tip: [
      'Nolvara никому ничего не пишет и не отправляет. «Запланировать передачу» лишь меняет название дела, чтобы вы не забыли договориться сами.',
      'Nolvara never writes to or contacts anyone. Plan handoff only renames the task so you remember to arrange it yourself.',
    ],
    choice: ['«Подготовить весь макет» застряло.', '“Prepare the entire design” is stuck.'],
    option1: ['Уменьшить шаг', 'Make it smaller'],
    answer1: [
      'Впишите «Открыть файл и набросать сетку» и нажмите «Заменить дело первым шагом». Старое название сохранится в описании, а счётчик переносов начнётся заново.',
      'Type “Open the file and sketch the grid” and choose Replace with first step. The old title is kept in the description, and the move count starts over.',
    ],
    option2: ['Передать', 'Hand it off'],
    answer2: [
      'Впишите имя коллеги и нажмите «Запланировать передачу». Дело останется у вас в списке, пока вы не договоритесь.',
      'Enter a colleague’s name and choose Plan handoff. The task stays on your list until you have actually agreed on it.',
    ],
    hint: ['Найдите «Составить меню» среди перенесённых дел. Откройте разбор.', 'Find “Plan the menu” among delayed tasks and review it.'],
  },
  {
    key: 'evening',
    section: 'today',
    title: ['Вечер и записка', 'Evening & letter'],
    question: ['Что хочется оставить себе?', 'What is worth keeping?'],
    story: [
      'В шесть Дарен закрывает ноутбук. Прежде чем уйти, он тратит минуту на итог: как прошёл день, что взять на завтра и пару слов себе утреннему.',
      'At six Daren closes the laptop. Before he goes, he spends one minute on the day: how it went, what carries over to tomorrow, and a few words for tomorrow morning’s self.',
    ],
    howTo: [
      'Нажмите «Записать итог» внизу дня или ⇧⌘E. Отметьте, удалось ли задуманное, напишите одну строку о дне и записку себе. В «Что взять на завтра?» поставьте галочки только у тех дел, что переедут на завтра, и нажмите «Завершить день».',
      'Choose Reflect on today at the bottom of the day, or press ⇧⌘E. Say whether it went as planned, write one line about the day and a note to self. Under What goes to tomorrow? tick only the tasks that move on, then choose Finish the day.',
    ],
    tip: [
      'Записка себе появится завтра утром вверху дня. Если вечер ещё не закончен, «Продолжить день» снова откроет план.',
      'The note to self greets you at the top of tomorrow’s page. If the evening isn’t over after all, Keep going reopens the plan.',
    ],
    choice: ['Пирог не успели испечь. Как закончить день?', 'No time to bake. How can the day end?'],
    option1: ['Вышло иначе', 'Differently'],
    answer1: [
      'Выберите «Вышло иначе»: можно взять намерение на завтра и записать один шаг. Неудачного дня здесь нет, есть день, который сложился по-другому.',
      'Choose Differently. You can carry the intention into tomorrow and note one step. There are no failed days here, only days that went another way.',
    ],
    option2: ['Запомнить другое', 'Keep another memory'],
    answer2: [
      'Запишите то, что всё-таки было: например, как Мика выбирал яблоки. Через месяц эти строки будет приятно перечитать на странице недели.',
      'Write down what did happen, like Mika choosing the apples. A month from now these lines are a pleasure to reread on the week page.',
    ],
    hint: ['Нажмите «Записать итог». Оставьте строку Дарена и завершите день.', 'Choose Reflect on today, add Daren’s sample line and finish the day.'],
  },
  {
    key: 'week',
    section: 'week',
    title: ['Неделя', 'Week'],
    question: ['Что стоит повторить?', 'What should I repeat?'],
    story: [
      'В воскресенье Дарен листает неделю. Он видит строки своих вечеров, сколько главных дел закрыл и какие дела переносил снова и снова. Это не отчёт, а короткий разговор с собой.',
      'On Sunday Daren looks through his week. He sees the lines from his evenings, how many priorities he finished, and which tasks kept getting moved. It isn’t a report, just a short talk with himself.',
    ],
    howTo: [
      'На странице «Неделя» есть цели недели, строки из дневника, перенесённые дважды дела и счёт главных дел за завершённые дни. «Обзор недели · 30 минут» задаёт пять вопросов по одному; ответ на четвёртый станет напоминанием на следующей неделе.',
      'The Week page shows the weekly goals, the lines from your journal, tasks moved twice and the tally of priorities on days you closed. Weekly review · 30 min asks five questions one at a time; the answer to the fourth becomes next week’s reminder.',
    ],
    tip: [
      'Любой вопрос можно оставить пустым. Даже один ответ из пяти делает следующую неделю чуть яснее.',
      'Any question can stay blank. Even one answer out of five makes the next week a little clearer.',
    ],
    choice: ['Какой результат выбрать на следующую неделю?', 'What would you like next week?'],
    option1: ['Один свободный вечер', 'One free evening'],
    answer1: [
      'Запишите это в четвёртом вопросе. В понедельник страница недели покажет его под «Что вы выбрали на эту неделю».',
      'Write it as the fourth answer. On Monday the week page shows it under What you chose for this week.',
    ],
    option2: ['Пока не знаю', 'I don’t know yet'],
    answer2: [
      'Это нормально. Оставьте поле пустым и сохраните остальное — к обзору можно вернуться в любой день недели.',
      'That’s fine. Leave the field empty and save the rest; you can come back to the review any day of the week.',
    ],
    hint: ['Найдите цель недели. Попробуйте записать результат следующей недели в обзоре.', 'Find the weekly goal. Try writing next week’s outcome in the review.'],
  },
  {
    key: 'year',
    section: 'year',
    title: ['Год', 'Year'],
    question: ['Каким я хочу стать?', 'Who do I want to become?'],
    story: [
      'В январе Дарен не ставит себе список громких целей. Он пишет одно направление: «Быть отцом, который приходит к ужину». Всё остальное в году будет сверяться с этой строкой.',
      'In January Daren doesn’t draw up a list of grand resolutions. He writes one direction: “Be a dad who is home for dinner.” Everything else in the year gets measured against that line.',
    ],
    howTo: [
      'Откройте раздел «Год» через «Ещё» и нажмите на пейзаж, чтобы записать намерение года. Кнопка «Добавить» рядом с «Цели года» создаёт цель; к концу года «Записать итоги» сохранит, что получилось.',
      'Open Year through More and click the landscape to write the year’s intention. Add next to Yearly goals creates a goal, and at the end of the year Write a reflection keeps what came of it.',
    ],
    tip: [
      'Цель года не обязана быть измеримой. Можно указать «Сейчас» и «Цель», а можно оставить только название — Nolvara не будет торопить.',
      'A yearly goal doesn’t have to be measurable. Fill in Current and Goal if you like, or keep just the title; Nolvara won’t rush you.',
    ],
    choice: ['Как понять, что мы чаще бываем вместе?', 'How will we notice more time together?'],
    option1: ['Общая традиция', 'A family tradition'],
    answer1: [
      'Например, «Пирог по пятницам». Такую цель видно без цифр: она либо живёт в ваших неделях, либо нет.',
      'For example, “Pie on Fridays”. A goal like that needs no numbers: it either lives in your weeks or it doesn’t.',
    ],
    option2: ['Собрать рецепты', 'Collect recipes'],
    answer2: [
      'Тогда задайте цель 12 и единицу «рецептов» и прибавляйте «Сейчас», когда очередной рецепт попадёт в заметки.',
      'Then set the goal to 12 with the unit “recipes”, and raise Current each time another recipe lands in your notes.',
    ],
    hint: ['Нажмите на пейзаж и запишите, чему хотите уделить год.', 'Click the landscape and write a direction for the year.'],
  },
  {
    key: 'season',
    section: 'season',
    title: ['Сезон', 'Season'],
    question: ['Что реально за шесть недель?', 'What fits in six weeks?'],
    story: [
      'Год слишком далёк, неделя слишком коротка. Поэтому Дарен живёт сезонами: шесть недель работы и одна неделя паузы, чтобы выдохнуть и оглянуться.',
      'A year is too far away and a week too short, so Daren lives in seasons: six weeks of work, then a week of rest to breathe out and look back.',
    ],
    howTo: [
      'Страница «Сезон» показывает шесть рабочих недель и даты паузы. На сезон можно выбрать до трёх целей. Прогресс не считается сам: откройте цель и измените «Сейчас», «Цель» и «Единица».',
      'The Season page shows the six working weeks and the dates of the rest week. A season takes up to three goals. Progress doesn’t count itself: open a goal and change Current, Goal and Unit.',
    ],
    tip: [
      'В неделю паузы рядом с датой дня появляется «Неделя паузы». Хорошее время, чтобы записать итоги сезона и ничего нового не начинать.',
      'During the rest week, Rest week appears beside the day’s date. A good time to write the season’s reflection and start nothing new.',
    ],
    choice: ['За сезон хочется приготовить четыре ужина.', 'You want to cook four dinners this season.'],
    option1: ['Первый готов', 'One is done'],
    answer1: [
      'Откройте цель и поставьте «Сейчас» на 1. Полоска заполнится на четверть, и будет видно, сколько осталось.',
      'Open the goal and set Current to 1. The bar fills a quarter of the way, and you can see what is left.',
    ],
    option2: ['Планы изменились', 'Plans changed'],
    answer2: [
      'Измените цель в карточке или отправьте её в архив. Сезон для того и короткий, чтобы честно пересматривать планы.',
      'Change the goal in its card, or archive it. Seasons are short precisely so you can revise your plans honestly.',
    ],
    hint: ['Откройте «Четыре семейных ужина». Измените «Сейчас» на 2 и сохраните.', 'Open “Four family dinners”. Set current to 2 and save.'],
  },
  {
    key: 'project',
    section: 'projects',
    title: ['Цели и проекты', 'Goals & projects'],
    question: ['Как перейти от мечты к делу?', 'How does an idea become a task?'],
    story: [
      'Мечта «чаще ужинать всей семьёй» сама ничего не покупает и не готовит. Дарен заводит проект «Семейная кухня», связывает его с целью сезона и складывает туда дела: меню, яблоки, рецепт.',
      'A dream of “more family dinners” doesn’t buy or cook anything on its own. Daren starts a project, Family kitchen, links it to a season goal and collects its tasks there: the menu, the apples, the recipe.',
    ],
    howTo: [
      'В разделе «Проекты» нажмите «Новый проект» и в карточке выберите цель или создайте её через «Новая цель». На странице проекта «Добавить дело» создаёт дело без даты; дайте ему дату — и оно появится ещё и в этом дне.',
      'In Projects choose New project, then in its card pick a goal or create one with New goal. On the project page Add task creates a task with no date; give it a date and it shows up on that day as well.',
    ],
    tip: [
      'Активных проектов может быть не больше пяти. Если хочется шестой, значит, какой-то из пяти пора завершить или отложить в архив.',
      'You can have at most five active projects. Wanting a sixth is a sign that one of the five is ready to finish or archive.',
    ],
    choice: ['Как лучше организовать покупку яблок?', 'How do you want to organise buying apples?'],
    option1: ['В проекте', 'In a project'],
    answer1: [
      'Добавьте дело на странице «Семейная кухня» и поставьте ему дату. Оно будет и в проекте, и в плане нужного дня.',
      'Add the task on the Family kitchen page and give it a date. It will live in the project and in that day’s plan.',
    ],
    option2: ['Просто на сегодня', 'Just for today'],
    answer2: [
      'Тоже хорошо: не каждому делу нужен проект. Добавьте его прямо на странице «Сегодня».',
      'Also fine: not every task needs a project. Add it straight on the Today page.',
    ],
    hint: ['Откройте «Семейная кухня». Найдите цель и дело про яблоки.', 'Open Family kitchen. Find the goal and the task about apples.'],
  },
  {
    key: 'notes',
    section: 'notes',
    title: ['Заметки и поиск', 'Notes & search'],
    question: ['Где потом найти рецепт?', 'Where can I find the recipe later?'],
    story: [
      'Бабушка продиктовала рецепт по телефону, и Дарен не хочет потерять его среди дел. Ему нужно место для текста, который не привязан ни к дню, ни к сроку.',
      'Grandma read the recipe out over the phone, and Daren doesn’t want to lose it among his tasks. He needs a home for text that belongs to no day and no deadline.',
    ],
    howTo: [
      'В «Заметках» нажмите «Новая заметка» или «Импорт Markdown…», чтобы взять готовый файл. В карточке «Прикрепить копию» кладёт копию файла в папку «Вложения» и ставит на неё ссылку. ⌘K ищет по всей папке: по названиям, тексту, датам и итогам.',
      'In Notes choose New note, or Import Markdown… to bring in an existing file. In a card, Attach a copy puts a copy of a file into the journal’s attachments folder (“Вложения” on disk) and links to it. ⌘K searches the whole folder: titles, text, dates and reflections.',
    ],
    tip: [
      'Дни с итогом или запиской себе тоже попадают в «Заметки», так что вечерние строки всегда под рукой рядом с рецептами.',
      'Days with a reflection or a note to self appear in Notes too, so your evening lines sit right beside your recipes.',
    ],
    choice: ['Бабушка прислала состав пирога. Куда его?', 'Grandma sent the ingredients. Where do they go?'],
    option1: ['Сохранить рецепт', 'Keep the recipe'],
    answer1: [
      'В заметку «Яблочный пирог бабушки». Через год поиск по слову «корица» найдёт её за секунду.',
      'Into the note “Grandma’s apple pie”. A year from now, searching for “cinnamon” finds it in a second.',
    ],
    option2: ['Напомнить о покупке', 'Remember to shop'],
    answer2: [
      'Тогда это дело, а не заметка: запишите «Купить корицу» на день, когда пойдёте в магазин.',
      'Then it’s a task, not a note: add “Buy cinnamon” to the day you go shopping.',
    ],
    hint: ['Откройте рецепт. Затем найдите его через ⌘K по слову «пирог».', 'Open the recipe. Then press ⌘K and search for “pie”.'],
  },
  {
    key: 'review',
    section: 'review',
    title: ['Ревью', 'Review'],
    question: ['Как понять, что помогает?', 'What is working for me?'],
    story: [
      'Дарену не хочется заводить отдельный ритуал для каждого масштаба. Ему нужна одна дверь, за которой видно все способы оглянуться назад.',
      'Daren doesn’t want a separate ritual for every scale. He wants one door that opens onto every way of looking back.',
    ],
    howTo: [
      'Раздел «Ревью» за кнопкой «Ещё» собирает пять строк: «Вечер» открывает итог сегодняшнего дня, «Неделя» — обзор недели, «Сезон» и «Год» ведут на свои страницы, «Перезапуск» помогает вернуться после перерыва.',
      'Review, behind More, gathers five rows: Evening opens today’s reflection, Week opens the weekly review, Season and Year lead to their pages, and Restart helps you come back after a break.',
    ],
    tip: [
      'Ревью не обязано быть долгим. Две минуты вечером честнее, чем час, который всё время откладывается.',
      'A review needn’t be long. Two minutes in the evening beats an hour that keeps getting postponed.',
    ],
    choice: ['Есть всего пара минут. На что их потратить?', 'You have two minutes. How could you use them?'],
    option1: ['Запомнить вечер', 'Remember tonight'],
    answer1: [
      'Нажмите «Вечер» и запишите одну строку. Из таких строк потом складывается страница недели.',
      'Choose Evening and write one line. Lines like that are what the week page is later made of.',
    ],
    option2: ['Упростить неделю', 'Simplify the week'],
    answer2: [
      'Откройте «Неделя» и ответьте только на последний вопрос: что упростить в самой системе.',
      'Open Week and answer only the last question: what could be simpler in your routine.',
    ],
    hint: ['Выберите обзор недели. Посмотрите, какие вопросы помогают подвести итоги.', 'Open the weekly review and explore the prompts.'],
  },
  {
    key: 'restart',
    section: 'restart',
    title: ['Перезапуск', 'Restart'],
    question: ['Как вернуться после перерыва?', 'How do I come back after time away?'],
    story: [
      'Мика заболел, и Дарен неделю не открывал дневник. Возвращаться страшно: кажется, что нужно заполнить все пропущенные дни. Не нужно.',
      'Mika got sick, and Daren didn’t open his journal for a week. Coming back feels daunting, as if every missed day had to be filled in. It doesn’t.',
    ],
    howTo: [
      'Кнопка «Перезапуск» под списком разделов показывает ваши обещания, старые записи во «Входящих» с галочками для архива и три поля: договорённость, что сегодня важно, и один маленький шаг. «Вернуться к сегодняшнему дню» начнёт день с этим.',
      'The Restart button under the section list shows your promises, old inbox items with boxes to archive them, and three fields: a commitment, what matters today, and one small step. Return to today starts the day with them.',
    ],
    tip: [
      'Если с последнего дня прошло три дня или больше, утренняя форма сама предложит «Перезапуск за 10 минут».',
      'When three or more days have passed since your last day, the morning form offers a 10-minute restart on its own.',
    ],
    choice: ['План на прошлую неделю потерял смысл.', 'Last week’s plan no longer makes sense.'],
    option1: ['Начать с обещания', 'Start with a promise'],
    answer1: [
      'Впишите в «Договорённость», что важно другим, например «Забрать Мику в четыре». Это станет делом на сегодня.',
      'Write what matters to others under Commitment, say “Pick up Mika at four”. It becomes one of today’s tasks.',
    ],
    option2: ['Выбрать один шаг', 'Choose one step'],
    answer2: [
      'Запишите один маленький шаг, и он станет главным делом дня. Остальное догонит само.',
      'Write one small step and it becomes today’s priority. The rest will catch up.',
    ],
    hint: ['Проверьте договорённости и выберите один шаг на сегодня.', 'Check your agreements and choose a step for today.'],
  },
  {
    key: 'archive',
    section: 'archive',
    title: ['Архив и история', 'Archive & history'],
    question: ['Можно ли передумать?', 'Can I change my mind?'],
    story: [
      'Летом Дарен убрал заметку про пикник, а теперь снова хочет её найти. В Nolvara ничего не удаляется насовсем: убранное лежит в архиве, а прежние версии текста хранятся рядом.',
      'In the summer Daren cleared away his picnic note, and now he wants it back. Nothing in Nolvara is gone for good: what you clear away waits in the archive, and earlier versions of a text are kept alongside.',
    ],
    howTo: [
      '«В архив» в карточке или в меню дела убирает запись из списков. Раздел «Архив» показывает всё убранное, и «Вернуть» возвращает запись на место. В карточке сохранённой записи ссылка «История» покажет прежние версии, а «Восстановить» откроет одну из них для сохранения.',
      'Archive, in a card or a task’s menu, takes an entry out of your lists. The Archive section shows everything put away, and Restore brings it back. In the card of a saved entry, History lists its earlier versions, and Restore opens one of them for you to save.',
    ],
    tip: [
      'Каждая заменённая версия файла остаётся в папке «История» внутри дневника. Их можно открыть и без Nolvara.',
      'Every replaced version of a file stays inside your journal, in the history folder (“История” on disk). You can open them without Nolvara too.',
    ],
    choice: ['Что случилось с рецептом?', 'What happened to the recipe?'],
    option1: ['Убрал из списка', 'I cleared it away'],
    answer1: [
      'Тогда он в «Архиве». Нажмите «Вернуть», и заметка снова появится на прежнем месте в «Заметках».',
      'Then it’s in the Archive. Choose Restore and the note is back in its old place in Notes.',
    ],
    option2: ['Заменил текст', 'I changed the text'],
    answer2: [
      'Откройте заметку и нажмите «История». Найдите нужную версию, нажмите «Восстановить» и сохраните карточку.',
      'Open the note and choose History. Find the version you want, choose Restore, then save the card.',
    ],
    hint: ['Верните «Летний пикник» и найдите его в заметках.', 'Restore “Summer picnic” and find it in Notes.'],
  },
  {
    key: 'files',
    section: 'folder',
    title: ['Файлы и копии', 'Files & backups'],
    question: ['Кому принадлежат записи?', 'Who owns the writing?'],
    story: [
      'Дарен хочет, чтобы его записи пережили любую программу, включая эту. Поэтому дневник — это обычная папка с файлами Markdown, которые открываются в любом текстовом редакторе.',
      'Daren wants his writing to outlive any app, this one included. So the journal is an ordinary folder of Markdown files that open in any text editor.',
    ],
    howTo: [
      'На странице «Моя папка» кнопка «Открыть папку» откроет дневник через Finder. Каждая запись — отдельный файл: поля записи стоят между двумя строками из трёх дефисов, текст — ниже второй. Правьте текст где угодно, но не трогайте uid. Изменения извне появляются сами, а ⌘R перечитывает папку целиком.',
      'On the My folder page, Open folder shows the journal in Finder. Each entry is its own file: its fields sit between two lines of three dashes, and the text comes after the second. Edit the text anywhere you like, but leave the uid alone. Outside changes appear by themselves, and ⌘R reads the whole folder again.',
    ],
    tip: [
      'Nolvara не шифрует записи и ничего не отправляет в сеть. Чтобы перенести дневник или сделать копию, просто скопируйте всю папку.',
      'Nolvara doesn’t encrypt your entries or send anything over the network. To move your journal or back it up, just copy the whole folder.',
    ],
    choice: ['Что поможет при потере компьютера?', 'What helps if the computer is lost?'],
    option1: ['Копия всей папки', 'Copy the folder'],
    answer1: [
      'Да. Копия папки на другом диске или в облаке — это весь дневник целиком. На другом Mac достаточно нажать «Открыть свой дневник…» и выбрать её.',
      'Yes. A copy of the folder on another drive or in the cloud is the whole journal. On another Mac, choose Open my journal… and pick it.',
    ],
    option2: ['История изменений', 'Edit history'],
    answer2: [
      'История спасает от неудачной правки, но лежит в той же папке. От потери компьютера защищает только копия на другом носителе.',
      'History saves you from a bad edit, but it lives in the same folder. Only a copy on another device protects you from losing the computer.',
    ],
    hint: ['В своём дневнике откройте папку через Finder и найдите файл дня.', 'In your journal, open the folder in Finder and find a daily entry.'],
  },
  {
    key: 'settings',
    section: 'settings',
    title: ['Под себя', 'Make it yours'],
    question: ['Что оставить под рукой?', 'What do I want close at hand?'],
    story: [
      'Дарен пишет вечером при тёплом свете и любит крупный текст. Его коллега Вера, наоборот, держит все разделы на виду. Nolvara подстраивается под обоих.',
      'Daren writes in the evening under warm light and likes large type. His colleague Vera keeps every section in view. Nolvara adapts to both.',
    ],
    howTo: [
      'В «Настройках» (⌘,) выберите язык, тему и размер текста, ширину боковой панели, подсказки и анимации. Размер текста меняется и сочетаниями ⌘= и ⌘-, а ⌘0 возвращает обычный. Ширину панели можно перетащить за её правый край.',
      'In Settings (⌘,) choose the language, theme, text size, sidebar width, suggestions and animations. Text size also follows ⌘= and ⌘-, and ⌘0 brings back the default. You can drag the sidebar wider by its right edge.',
    ],
    tip: [
      'Галочка «Все разделы» показывает в боковой панели всё сразу, без кнопки «Ещё».',
      'The All sections box lists everything in the sidebar at once, without the More button.',
    ],
    choice: ['Что вы попробуете завтра?', 'What will you try tomorrow?'],
    option1: ['Одно дело утром', 'One morning task'],
    answer1: [
      'Отлично. Завтра утром впишите одно дело в форму и нажмите «Начать день» — этого достаточно для начала.',
      'Lovely. Tomorrow morning write one task in the form and choose Start the day. That’s enough to begin.',
    ],
    option2: ['Одну строку вечером', 'One evening line'],
    answer2: [
      'Отлично. Вечером нажмите «Записать итог» и оставьте одну строку о дне. Через неделю их будет семь.',
      'Lovely. In the evening choose Reflect on today and leave one line about the day. In a week you’ll have seven.',
    ],
    hint: ['Выберите удобный размер текста и вид боковой панели.', 'Choose a comfortable text size and sidebar layout.'],
  },
];

// The lesson the tour shows for the stored preference: that index, or lesson 0 when it names none.
export function lessonIndex(stored: unknown): number {
  return typeof stored === 'number' && Number.isInteger(stored) && stored >= 0 && stored < LESSONS.length ? stored : 0;
}

// Where "Следующая тема" leads: from the first lesson the chosen option branches
// (free the evening → focus, finish a project → projects); otherwise the next lesson.
export function nextLesson(index: number, chosenOption: 0 | 1 | 2): number {
  if (index === 0 && chosenOption === 1) return LESSONS.findIndex((l) => l.key === 'focus');
  if (index === 0 && chosenOption === 2) return LESSONS.findIndex((l) => l.key === 'project');
  return Math.min(index + 1, LESSONS.length - 1);
}
