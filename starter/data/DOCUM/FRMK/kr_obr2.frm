#// Образование: поля таблицы OBRS.DBF, строка сотрудника открытой карточки
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#K:=0
#IF FILEEXISTS('ERROR.DBF')
#T1.NAME('ERROR.DBF')
#T1.OPEN()
#IF .NOT. T1.EOF()
#K:=T1.ZNACH('KOD')
#ENDI
#T1.CLOSE()
#ENDI
#FIO:=''
#IF FILEEXISTS('DANN.DBF')
#T1.NAME('DANN.DBF')
#T1.OPEN()
#IF T1.FINDFIELD('FIO')
#FIO:=ALLTRIM(T1.ZNACH('FIO'))
#ENDI
#T1.CLOSE()
#ENDI
#S:=H+'ФОРМА.ЗАГОЛОВОК.:= Образование - '+FIO
#IF K=0
#MESSAGE('Не открыта личная карточка', '', '')
#STRFILE('coun_frm', S+H+'ВЫХОД ИЗ КАРТОЧКИ.')
#RETURN
#ENDI
#T2.NAME(NETPATH()+'OBRS.DBF')
#T2.OPEN()
#T2.FILTER('KOD='+NTOC(K))
#N:=T2.COUNT()
#P:=N
#J:=0
#FOR I:=1 TO T2.FIELDCOUNT()
#NM:=T2.FIELDNAMEBYNO(I)
#IF (NM<>'KOD') .AND. (J<12)
#J:=J+1
#C:=NM
#DO CASE
#CASE NM='VID'
#C:='Образование'
#CASE NM='UCHZ'
#C:='Учебное заведение'
#CASE NM='SPEC'
#C:='Специальность'
#CASE NM='KVAL'
#C:='Квалификация'
#CASE NM='DIPLOM'
#C:='Диплом №'
#CASE NM='GOD'
#C:='Год окончания'
#ENDC
#S:=S+H+'ТЕКСТ'+NTOC(J)+'.ВКЛЮЧИТЬ.'+H+'ТЕКСТ'+NTOC(J)+'.ЗНАЧЕНИЕ.:='+C+H+'ВВОД-СТРОКА'+NTOC(J)+'.ВКЛЮЧИТЬ.'
#IF T2.TYPEFIELDNO(I)<>'C'
#S:=S+H+'ВВОД-СТРОКА'+NTOC(J)+'.ШИРИНА.:=100'
#ENDI
#ENDI
#ENDF
#Y:=18+J*30+20
#S:=S+H+'ТЕКСТ13.Y.:='+NTOC(Y)
#FOR I:=1 TO 6
#S:=S+H+'КНОПКА-ЦВЕТНАЯ'+NTOC(I)+'.Y.:='+NTOC(Y+26)
#ENDF
#S:=S+H+'ФОРМА.ВЫСОТА.:='+NTOC(Y+100)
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
#IF J>0
#S:=S+H+'ФОРМА.НАЧАЛЬНЫЙ ЭЛЕМЕНТ.:=ВВОД-СТРОКА1'
#ENDI
#STRFILE('coun_frm', S)
