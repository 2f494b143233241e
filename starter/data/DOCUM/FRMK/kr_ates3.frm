Аттестация: кнопки окна. "Записать" пишет поля в строку сотрудника (новую, когда ее еще нет), "Новая запись" очищает поля, "Удалить" удаляет строку, "<<" и ">>" листают строки сотрудника.

@КНОПКА-ЦВЕТНАЯ1 Записать
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#SN:=FILESTR('coun_frm')
#STRFILE('coun_frm', '')
#S:=''
#K:=0
#IF FILEEXISTS('ERROR.DBF')
#T1.NAME('ERROR.DBF')
#T1.OPEN()
#IF .NOT. T1.EOF()
#K:=T1.ZNACH('KOD')
#ENDI
#T1.CLOSE()
#ENDI
#P:=CTON(ALLTRIM(STR_PARAM(H+'ТЕКСТ14.ЗНАЧЕНИЕ.', SN)))
#T2.NAME(NETPATH()+'ATEST.DBF')
#T2.OPEN()
#T2.FILTER('KOD='+NTOC(K))
#N:=T2.COUNT()
#J:=0
#FOR I:=1 TO T2.FIELDCOUNT()
#NM:=T2.FIELDNAMEBYNO(I)
#TP:=T2.TYPEFIELDNO(I)
#IF (NM<>'KOD') .AND. (J<12)
#J:=J+1
#V:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА'+NTOC(J)+'.ЗНАЧЕНИЕ.'))
#DO CASE
#CASE TP='D'
#IF .NOT. EMPTY(V)
#X:=CTOD(V)+0
#ENDI
#CASE TP<>'C'
#X:=CTON(V)*1
#ENDC
#ENDI
#ENDF
#IF (P>0) .AND. (P<=N)
#T2.FIRST()
#T2.MOVEBY(P-1)
#ELSE
#T2.FILTER('')
#T2.APPEND()
#T2.REPL('KOD', K)
#N:=N+1
#P:=N
#ENDI
#J:=0
#FOR I:=1 TO T2.FIELDCOUNT()
#NM:=T2.FIELDNAMEBYNO(I)
#TP:=T2.TYPEFIELDNO(I)
#IF (NM<>'KOD') .AND. (J<12)
#J:=J+1
#V:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА'+NTOC(J)+'.ЗНАЧЕНИЕ.'))
#DO CASE
#CASE TP='C'
#T2.REPL(NM, V)
#CASE TP='D'
#IF .NOT. EMPTY(V)
#T2.REPL(NM, DTOC(CTOD(V)+0))
#ENDI
#OTHERWISE
#T2.REPL(NM, CTON(V)*1)
#ENDC
#ENDI
#ENDF
#T2.CLOSE()
#S:=S+H+'ТЕКСТ13.ЗНАЧЕНИЕ.:=Запись '+NTOC(P)+' из '+NTOC(N)+' записана'+H+'ТЕКСТ14.ЗНАЧЕНИЕ.:='+NTOC(P)
#STRFILE('coun_frm', S)
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ1 конец

@КНОПКА-ЦВЕТНАЯ2 Новая запись
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#SN:=FILESTR('coun_frm')
#STRFILE('coun_frm', '')
#S:=''
#K:=0
#IF FILEEXISTS('ERROR.DBF')
#T1.NAME('ERROR.DBF')
#T1.OPEN()
#IF .NOT. T1.EOF()
#K:=T1.ZNACH('KOD')
#ENDI
#T1.CLOSE()
#ENDI
#P:=CTON(ALLTRIM(STR_PARAM(H+'ТЕКСТ14.ЗНАЧЕНИЕ.', SN)))
#T2.NAME(NETPATH()+'ATEST.DBF')
#T2.OPEN()
#T2.FILTER('KOD='+NTOC(K))
#N:=T2.COUNT()
#T2.CLOSE()
#FOR J:=1 TO 12
#S:=S+H+'ВВОД-СТРОКА'+NTOC(J)+'.ЗНАЧЕНИЕ.:='
#ENDF
#S:=S+H+'ТЕКСТ13.ЗНАЧЕНИЕ.:=Новая запись (еще не записана)'+H+'ТЕКСТ14.ЗНАЧЕНИЕ.:=0'
#STRFILE('coun_frm', S)
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ2 конец

@КНОПКА-ЦВЕТНАЯ3 Удалить
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#SN:=FILESTR('coun_frm')
#STRFILE('coun_frm', '')
#S:=''
#K:=0
#IF FILEEXISTS('ERROR.DBF')
#T1.NAME('ERROR.DBF')
#T1.OPEN()
#IF .NOT. T1.EOF()
#K:=T1.ZNACH('KOD')
#ENDI
#T1.CLOSE()
#ENDI
#P:=CTON(ALLTRIM(STR_PARAM(H+'ТЕКСТ14.ЗНАЧЕНИЕ.', SN)))
#T2.NAME(NETPATH()+'ATEST.DBF')
#T2.OPEN()
#T2.FILTER('KOD='+NTOC(K))
#N:=T2.COUNT()
#IF P>0
#IF QUESTION('Удалить запись '+NTOC(P)+' из '+NTOC(N)+'?', '', '', '')=1
#T2.FIRST()
#T2.MOVEBY(P-1)
#T2.DELETE()
#N:=T2.COUNT()
#ENDI
#ENDI
#IF P>N
#P:=N
#ENDI
#IF P>0
#T2.FIRST()
#T2.MOVEBY(P-1)
#ENDI
#J:=0
#FOR I:=1 TO T2.FIELDCOUNT()
#NM:=T2.FIELDNAMEBYNO(I)
#TP:=T2.TYPEFIELDNO(I)
#IF (NM<>'KOD') .AND. (J<12)
#J:=J+1
#V:=''
#IF P>0
#DO CASE
#CASE TP='C'
#V:=ALLTRIM(T2.ZNACH(NM))
#CASE TP='D'
#V:=DTOC(T2.ZNACH(NM))
#IF V='30.12.1899'
#V:=''
#ENDI
#OTHERWISE
#V:=NTOC(T2.ZNACH(NM))
#ENDC
#ENDI
#S:=S+H+'ВВОД-СТРОКА'+NTOC(J)+'.ЗНАЧЕНИЕ.:='+V
#ENDI
#ENDF
#T2.CLOSE()
#IF P>0
#W:='Запись '+NTOC(P)+' из '+NTOC(N)
#ELSE
#W:='Новая запись (еще не записана)'
#ENDI
#S:=S+H+'ТЕКСТ13.ЗНАЧЕНИЕ.:='+W+H+'ТЕКСТ14.ЗНАЧЕНИЕ.:='+NTOC(P)
#STRFILE('coun_frm', S)
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ3 конец

@КНОПКА-ЦВЕТНАЯ4 <<
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#SN:=FILESTR('coun_frm')
#STRFILE('coun_frm', '')
#S:=''
#K:=0
#IF FILEEXISTS('ERROR.DBF')
#T1.NAME('ERROR.DBF')
#T1.OPEN()
#IF .NOT. T1.EOF()
#K:=T1.ZNACH('KOD')
#ENDI
#T1.CLOSE()
#ENDI
#P:=CTON(ALLTRIM(STR_PARAM(H+'ТЕКСТ14.ЗНАЧЕНИЕ.', SN)))
#T2.NAME(NETPATH()+'ATEST.DBF')
#T2.OPEN()
#T2.FILTER('KOD='+NTOC(K))
#N:=T2.COUNT()
#IF P=0
#P:=N
#ELSE
#IF P>1
#P:=P-1
#ENDI
#ENDI
#IF P>N
#P:=N
#ENDI
#IF P>0
#T2.FIRST()
#T2.MOVEBY(P-1)
#ENDI
#J:=0
#FOR I:=1 TO T2.FIELDCOUNT()
#NM:=T2.FIELDNAMEBYNO(I)
#TP:=T2.TYPEFIELDNO(I)
#IF (NM<>'KOD') .AND. (J<12)
#J:=J+1
#V:=''
#IF P>0
#DO CASE
#CASE TP='C'
#V:=ALLTRIM(T2.ZNACH(NM))
#CASE TP='D'
#V:=DTOC(T2.ZNACH(NM))
#IF V='30.12.1899'
#V:=''
#ENDI
#OTHERWISE
#V:=NTOC(T2.ZNACH(NM))
#ENDC
#ENDI
#S:=S+H+'ВВОД-СТРОКА'+NTOC(J)+'.ЗНАЧЕНИЕ.:='+V
#ENDI
#ENDF
#T2.CLOSE()
#IF P>0
#W:='Запись '+NTOC(P)+' из '+NTOC(N)
#ELSE
#W:='Новая запись (еще не записана)'
#ENDI
#S:=S+H+'ТЕКСТ13.ЗНАЧЕНИЕ.:='+W+H+'ТЕКСТ14.ЗНАЧЕНИЕ.:='+NTOC(P)
#STRFILE('coun_frm', S)
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ4 конец

@КНОПКА-ЦВЕТНАЯ5 >>
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#SN:=FILESTR('coun_frm')
#STRFILE('coun_frm', '')
#S:=''
#K:=0
#IF FILEEXISTS('ERROR.DBF')
#T1.NAME('ERROR.DBF')
#T1.OPEN()
#IF .NOT. T1.EOF()
#K:=T1.ZNACH('KOD')
#ENDI
#T1.CLOSE()
#ENDI
#P:=CTON(ALLTRIM(STR_PARAM(H+'ТЕКСТ14.ЗНАЧЕНИЕ.', SN)))
#T2.NAME(NETPATH()+'ATEST.DBF')
#T2.OPEN()
#T2.FILTER('KOD='+NTOC(K))
#N:=T2.COUNT()
#IF (P>0) .AND. (P<N)
#P:=P+1
#ENDI
#IF P>N
#P:=N
#ENDI
#IF P>0
#T2.FIRST()
#T2.MOVEBY(P-1)
#ENDI
#J:=0
#FOR I:=1 TO T2.FIELDCOUNT()
#NM:=T2.FIELDNAMEBYNO(I)
#TP:=T2.TYPEFIELDNO(I)
#IF (NM<>'KOD') .AND. (J<12)
#J:=J+1
#V:=''
#IF P>0
#DO CASE
#CASE TP='C'
#V:=ALLTRIM(T2.ZNACH(NM))
#CASE TP='D'
#V:=DTOC(T2.ZNACH(NM))
#IF V='30.12.1899'
#V:=''
#ENDI
#OTHERWISE
#V:=NTOC(T2.ZNACH(NM))
#ENDC
#ENDI
#S:=S+H+'ВВОД-СТРОКА'+NTOC(J)+'.ЗНАЧЕНИЕ.:='+V
#ENDI
#ENDF
#T2.CLOSE()
#IF P>0
#W:='Запись '+NTOC(P)+' из '+NTOC(N)
#ELSE
#W:='Новая запись (еще не записана)'
#ENDI
#S:=S+H+'ТЕКСТ13.ЗНАЧЕНИЕ.:='+W+H+'ТЕКСТ14.ЗНАЧЕНИЕ.:='+NTOC(P)
#STRFILE('coun_frm', S)
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ5 конец

@КНОПКА-ЦВЕТНАЯ6 Закрыть
#STRFILE('coun_frm', CHR(35)+'ВЫХОД ИЗ КАРТОЧКИ.')
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ6 конец
