Командировка: "Записать" отдаёт поля в doc_frm и закрывает окно, "Отказ" и Esc закрывают без ответа.

@КНОПКА-ЦВЕТНАЯ1 Записать
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#STRFILE('coun_frm', '')
#V1:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-ДАТА1.ЗНАЧЕНИЕ.'))
#V2:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-ДАТА2.ЗНАЧЕНИЕ.'))
#V3:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.'))
#V4:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.'))
#V5:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА3.ЗНАЧЕНИЕ.'))
#IF .NOT. EMPTY(V4)
#V4:=DTOC(CTOD(V4)+0)
#ENDI
#IF CTOD(V2) < CTOD(V1)
#MESSAGE('Дата окончания раньше даты начала', '', '')
#ELSE
#T:=''
#T:=T+H+'DATA1.ЗНАЧЕНИЕ.|'+V1+'|'+L
#T:=T+H+'DATA2.ЗНАЧЕНИЕ.|'+V2+'|'+L
#T:=T+H+'NOMKOM.ЗНАЧЕНИЕ.|'+V3+'|'+L
#IF .NOT. EMPTY(V4)
#T:=T+H+'DATA3.ЗНАЧЕНИЕ.|'+V4+'|'+L
#ENDI
#T:=T+H+'KOM.ЗНАЧЕНИЕ.|'+V5+'|'+L
#STRFILE('doc_frm', T)
#STRFILE('coun_frm', H+'ВЫХОД ИЗ КАРТОЧКИ.')
#ENDI
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ1 конец

@КНОПКА-ЦВЕТНАЯ2 Отказ: закрыть без записи
#STRFILE('coun_frm', CHR(35)+'ВЫХОД ИЗ КАРТОЧКИ.')
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ2 конец
